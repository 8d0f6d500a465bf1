// The demo's credits text "credits.txt" (a raw entry of the events archive): the roles of the team
// that built this engine, under headings that begin with "_" (drawn in the credits' heading
// font), with made-up names. Plain ASCII lines joined by LF.
#pragma once
#include <string>

namespace datagen {

std::string demo_credits_text();

}  // namespace datagen
