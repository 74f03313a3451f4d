// Whether images loaded now are to be premultiplied (SetPremultiplyOnLoad); any thread.
#ifndef KIT_LOAD_SETTINGS_H_INCLUDED
#define KIT_LOAD_SETTINGS_H_INCLUDED

bool PremultiplyOnLoad();

#endif  // KIT_LOAD_SETTINGS_H_INCLUDED
