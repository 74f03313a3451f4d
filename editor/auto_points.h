// The automatic control-point generation run: the body of the generation thread. For every
// key image in the scope chosen by `generationScope` it pairs the key image with the next one
// of its layer, finds feature points in both, matches them in both directions, stores the
// pairs in the key image's two halves, prunes near-duplicates and rebuilds both meshes.
//
// Whoever starts the run sets the generation flags first and holds the preview pause for the
// whole run (the run writes key-image records the preview reads); the run never pauses or
// resumes the preview itself. It polls `generationDone` after each block search and each
// matching call, and on a stop request discards the points of the layer (or, for a single key
// image, of the key image) it was working on.
//
// The key images of the scope are chosen when the run starts. Each key image's file is decoded
// once per run (the next image of one key image is this image of the following one), a few
// files ahead on other threads while detection and matching run.
#pragma once

// Works through the scope, then sets `generationDone` to 1 and clears
// `onlyImagesWithoutPoints`, whether it ends normally, on a stop request or because a key
// image file cannot be loaded (which it reports in a plain message box).
void AutoPointsThread();
