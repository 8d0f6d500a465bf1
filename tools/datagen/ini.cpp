/*
 * Returns the complete text of a settings file as one string, with fixed sections and values and a
 * single variable part, the name of the start map.
 */
#include "datagen/ini.h"

namespace datagen {

// `start_map` is inserted as given, so it must not contain a line break, which would end the
// startmap line early. Each key belongs to the nearest section header above it.
std::string make_default_ini(const std::string& start_map) {
  // Windows line ends, as the profile functions' own files have.
  return "[screen]\r\n"
         "vx1=8\r\nvy1=8\r\nvx2=468\r\nvy2=351\r\n"
         "\r\n[settings]\r\n"
         "mixerchannels=16\r\nnointro=0\r\nnosound=0\r\nregistry=1\r\nresolution=0\r\n"
         "\r\n[debug]\r\n"
         "nomonster=0\r\nstartinwindow=0\r\nnodamage=0\r\nnodecoration=0\r\nwalkspeed=384\r\n"
         "recmod1=1.0\r\nrecmod2=1.0\r\n"
         "\r\n[file]\r\n"
         "startmap=" + start_map + "\r\n"
         "\r\n[outdoor]\r\n"
         "nosky=0\r\ngridband1=10\r\ngridband2=15\r\ngridband3=25\r\n"
         "\r\n[render]\r\n"
         "nodecorations=0\r\n"
         "\r\n[shading]\r\n"
         "dist_mist=8192\r\n"
         "\r\n[textures]\r\n"
         "sky=plansky1\r\n"
         "\r\n[texmapping]\r\n"
         "terrain_subdivsize=16\r\nterrain_subdivpow2=4\r\n"
         "\r\n[party]\r\n"
         "eyelevel=160\r\nheight=192\r\n";
}

}  // namespace datagen
