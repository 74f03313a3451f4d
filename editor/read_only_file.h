// Files the editor must not replace.
#pragma once

// True when `path` names an existing file that may not be written: one the user has no
// write access to, or one without any write permission bit (which even a superuser's write
// would otherwise ignore). The editor's writers replace a file by renaming a new one over it,
// which a missing write permission on the file itself would not stop, so they ask first and
// treat such a file like one that cannot be opened for writing.
bool IsReadOnlyFile(const char* path);
