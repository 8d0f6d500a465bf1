// The highest mastery each class may reach in each skill (1 normal .. 4 grand master, 0 the class
// never has the skill). A class family (base class, first promotion, light and dark promotions)
// climbs its own skills: the skills it starts with reach expert at the base class, master at the
// first promotion and grand master at either final promotion; the skills it may learn reach expert
// at the base class and master once promoted twice. The game's authored table, one rule per family.
#pragma once

int class_mastery_limit(int player_class, int skill);
