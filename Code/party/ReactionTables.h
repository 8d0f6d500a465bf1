// The portraits' data tables, shared by the game and the data generator (which writes a voice
// line for every line a reaction can say): the 25 faces' picture base names, the reaction table
// (110 reactions: two voice lines, five expressions), the voice-line variant table (how many takes
// of each line each of the 25 voices has), the expression ids the rules name, and the voice
// lines' sound ids.
//
// Plain constant data, no state; header only so that the generator needs no game library.
#pragma once
#include <array>
#include <cstdint>

namespace portraits {

constexpr int kFaceCount = 25;     // faces 0-24; 23 and 24 are the zombie faces
constexpr int kVoiceCount = 25;    // voices 0-24
constexpr int kPortraitFrames = 56;  // pictures a face, numbered 1-56
constexpr int kReactionCount = 110;  // reactions 0-109
constexpr int kVoiceLines = 40;      // voice lines 0-39 (0 means none)

// "%s%02d" with the frame number 1-56 names a face's picture.
constexpr const char* kFaceBaseNames[kFaceCount] = {
    "pc01-", "pc02", "pc03", "pc04", "pc05-", "pc06", "pc07",  "pc08", "pc09-", "pc10", "pc11-", "pc12", "pc13",
    "pc14",  "pc15", "pc16", "pc17-", "pc18", "pc19", "pc20", "pc21-", "pc22-", "pc23", "pc24-", "pc25-"};

// ---- expressions (ids of the portrait frame table) ----
enum Expression : int {
  EXPR_PLAIN = 1,
  EXPR_CURSED = 2,
  EXPR_WEAK = 3,
  EXPR_ASLEEP = 4,
  EXPR_AFRAID = 5,
  EXPR_DRUNK = 6,
  EXPR_INSANE = 7,
  EXPR_POISONED = 8,
  EXPR_DISEASED = 9,
  EXPR_PARALYZED = 10,
  EXPR_UNCONSCIOUS = 11,
  EXPR_STONED = 12,
  // 13-20, 29, 30 and 54-57: the idle faces (glances, blinks, yawns, a scratch)
  EXPR_TALKING = 21,
  EXPR_NOD_YES = 22,
  EXPR_SHAKE_NO = 23,
  EXPR_SMILE = 24,
  EXPR_BLOCKED = 25,      // no room, a refusal
  EXPR_FROWN = 26,
  EXPR_SURPRISE = 27,
  EXPR_LAUGH = 28,
  EXPR_WINK = 31,
  EXPR_LOOK_UP = 32,
  EXPR_LOOK_DOWN = 33,
  EXPR_PAIN_1 = 34,
  EXPR_PAIN_2 = 35,
  EXPR_PAIN_3 = 36,
  EXPR_JOY_1 = 37,        // also holding the breath under water
  EXPR_JOY_2 = 38,
  EXPR_THINK = 39,
  EXPR_DISGUST = 40,
  EXPR_ANGRY = 41,
  EXPR_SAD = 42,
  EXPR_DETERMINED = 43,
  EXPR_SHOCK = 44,
  EXPR_RELIEF = 45,
  EXPR_FALLING = 46,
  EXPR_TIRED = 47,
  EXPR_ALONE = 48,        // the last one standing
  EXPR_GREEDY = 49,
  EXPR_CURIOUS = 50,
  EXPR_PROUD = 51,
  EXPR_SCARED_LOOK = 52,
  EXPR_CHEER = 53,
  EXPR_WAKE = 58,         // starts even over the asleep and stoned faces
  EXPR_DEAD = 98,
  EXPR_ERADICATED = 99,
};

// ---- reactions ----
struct ReactionRow {
  uint8_t lines[2];        // voice lines, 0 none
  uint8_t unused;
  uint8_t expressions[5];  // expression ids, 0 none
};
static_assert(sizeof(ReactionRow) == 8);

// Voice lines by what they say (numbers are the lines' places in every voice's set).
enum VoiceLine : uint8_t {
  L_KILL = 2, L_KILL_BIG = 3, L_DOOR_SHUT = 5, L_TRAP = 6, L_GREET = 7, L_DISARM = 8, L_CAST = 9, L_NO_MANA = 10,
  L_HMM = 11, L_YES = 12, L_NO = 13, L_THANKS = 14, L_PAIN = 15, L_FALL = 16, L_DEATH = 17, L_TIRED = 18,
  L_RICH = 19, L_POOR = 20, L_CURSED = 21, L_LEVEL = 22, L_IDENTIFY = 23, L_BAD_ITEM = 24, L_FULL = 25,
  L_FOUND = 26, L_HUNGRY = 27, L_LEARN = 28, L_TRAVEL = 29, L_REPAIR = 30, L_SHOP = 31, L_MISS = 32, L_SCARED = 33,
  L_SICK = 34, L_BYE = 35, L_HIRE = 36, L_DRINK = 37, L_SLEEPY = 38, L_ALONE = 39,
};

constexpr ReactionRow kReactionTable[kReactionCount] = {
    /*  0 nothing          */ {{0, 0}, 0, {0, 0, 0, 0, 0}},
    /*  1 killed a weak one*/ {{L_KILL, 0}, 0, {EXPR_SMILE, EXPR_NOD_YES, 0, 0, 0}},
    /*  2 killed a big one */ {{L_KILL_BIG, L_KILL}, 0, {EXPR_CHEER, EXPR_LAUGH, 0, 0, 0}},
    /*  3 house closed     */ {{L_DOOR_SHUT, 0}, 0, {EXPR_FROWN, EXPR_SHAKE_NO, 0, 0, 0}},
    /*  4 trap disarmed    */ {{L_DISARM, 0}, 0, {EXPR_RELIEF, EXPR_SMILE, 0, 0, 0}},
    /*  5 trap sprung      */ {{L_TRAP, 0}, 0, {EXPR_SHOCK, EXPR_SURPRISE, 0, 0, 0}},
    /*  6 avoided a blow   */ {{0, 0}, 0, {EXPR_SURPRISE, EXPR_WINK, 0, 0, 0}},
    /*  7 greets           */ {{L_GREET, 0}, 0, {EXPR_SMILE, EXPR_NOD_YES, 0, 0, 0}},
    /*  8 looks around     */ {{L_HMM, 0}, 0, {EXPR_CURIOUS, EXPR_THINK, 0, 0, 0}},
    /*  9 agrees           */ {{L_YES, 0}, 0, {EXPR_NOD_YES, 0, 0, 0, 0}},
    /* 10 refuses          */ {{L_NO, 0}, 0, {EXPR_SHAKE_NO, 0, 0, 0, 0}},
    /* 11 thanks           */ {{L_THANKS, 0}, 0, {EXPR_SMILE, EXPR_NOD_YES, 0, 0, 0}},
    /* 12 quick spell      */ {{L_CAST, 0}, 0, {EXPR_DETERMINED, 0, 0, 0, 0}},
    /* 13 cannot travel    */ {{L_NO, 0}, 0, {EXPR_SHAKE_NO, EXPR_FROWN, 0, 0, 0}},
    /* 14 bored            */ {{L_HMM, 0}, 0, {EXPR_TIRED, 0, 0, 0, 0}},
    /* 15 inventory full   */ {{L_FULL, 0}, 0, {EXPR_BLOCKED, 0, 0, 0, 0}},
    /* 16 item found       */ {{L_FOUND, 0}, 0, {EXPR_JOY_1, EXPR_GREEDY, 0, 0, 0}},
    /* 17 gold found       */ {{L_RICH, 0}, 0, {EXPR_GREEDY, EXPR_JOY_2, 0, 0, 0}},
    /* 18 nothing found    */ {{L_HMM, 0}, 0, {EXPR_FROWN, 0, 0, 0, 0}},
    /* 19 wrong item       */ {{L_BAD_ITEM, 0}, 0, {EXPR_SHAKE_NO, EXPR_FROWN, 0, 0, 0}},
    /* 20 item identified  */ {{L_IDENTIFY, 0}, 0, {EXPR_THINK, EXPR_SMILE, 0, 0, 0}},
    /* 21 cannot identify  */ {{L_HMM, L_NO}, 0, {EXPR_THINK, EXPR_FROWN, 0, 0, 0}},
    /* 22 good day         */ {{L_GREET, 0}, 0, {EXPR_SMILE, 0, 0, 0, 0}},
    /* 23 good night       */ {{L_SLEEPY, L_GREET}, 0, {EXPR_TIRED, EXPR_SMILE, 0, 0, 0}},
    /* 24 pain             */ {{L_PAIN, 0}, 0, {EXPR_PAIN_1, EXPR_PAIN_2, EXPR_PAIN_3, 0, 0}},
    /* 25 revived          */ {{L_THANKS, 0}, 0, {EXPR_RELIEF, EXPR_SMILE, 0, 0, 0}},
    /* 26 levelled up      */ {{L_LEVEL, 0}, 0, {EXPR_PROUD, EXPR_CHEER, 0, 0, 0}},
    /* 27 skill learnt     */ {{L_LEARN, 0}, 0, {EXPR_PROUD, EXPR_SMILE, 0, 0, 0}},
    /* 28 not enough gold  */ {{L_POOR, 0}, 0, {EXPR_SAD, EXPR_FROWN, 0, 0, 0}},
    /* 29 hungry           */ {{L_HUNGRY, 0}, 0, {EXPR_SAD, EXPR_TIRED, 0, 0, 0}},
    /* 30 cursed           */ {{L_CURSED, 0}, 0, {EXPR_CURSED, 0, 0, 0, 0}},
    /* 31 weakened         */ {{L_TIRED, 0}, 0, {EXPR_WEAK, 0, 0, 0, 0}},
    /* 32 fell asleep      */ {{L_SLEEPY, 0}, 0, {EXPR_ASLEEP, 0, 0, 0, 0}},
    /* 33 dead             */ {{L_DEATH, 0}, 0, {0, 0, 0, 0, 0}},
    /* 34 afraid           */ {{L_SCARED, 0}, 0, {EXPR_AFRAID, EXPR_SCARED_LOOK, 0, 0, 0}},
    /* 35 drunk            */ {{L_DRINK, 0}, 0, {EXPR_DRUNK, 0, 0, 0, 0}},
    /* 36 drank a potion   */ {{L_DRINK, 0}, 0, {EXPR_JOY_1, EXPR_SURPRISE, 0, 0, 0}},
    /* 37 read a scroll    */ {{L_CAST, 0}, 0, {EXPR_THINK, EXPR_DETERMINED, 0, 0, 0}},
    /* 38 hired someone    */ {{L_HIRE, 0}, 0, {EXPR_SMILE, EXPR_NOD_YES, 0, 0, 0}},
    /* 39 item rejected    */ {{L_BAD_ITEM, L_NO}, 0, {EXPR_SHAKE_NO, EXPR_BLOCKED, 0, 0, 0}},
    /* 40 insane           */ {{L_SCARED, 0}, 0, {EXPR_INSANE, 0, 0, 0, 0}},
    /* 41 poisoned         */ {{L_SICK, 0}, 0, {EXPR_POISONED, 0, 0, 0, 0}},
    /* 42 diseased         */ {{L_SICK, 0}, 0, {EXPR_DISEASED, 0, 0, 0, 0}},
    /* 43 spell failed     */ {{L_NO_MANA, 0}, 0, {EXPR_FROWN, EXPR_ANGRY, 0, 0, 0}},
    /* 44 paralyzed        */ {{0, 0}, 0, {EXPR_PARALYZED, 0, 0, 0, 0}},
    /* 45 knocked out      */ {{L_PAIN, 0}, 0, {EXPR_UNCONSCIOUS, 0, 0, 0, 0}},
    /* 46 new place        */ {{L_HMM, L_TRAVEL}, 0, {EXPR_CURIOUS, EXPR_LOOK_UP, 0, 0, 0}},
    /* 47 question         */ {{L_HMM, 0}, 0, {EXPR_THINK, 0, 0, 0, 0}},
    /* 48 badly hurt       */ {{L_PAIN, L_SCARED}, 0, {EXPR_SCARED_LOOK, EXPR_PAIN_2, 0, 0, 0}},
    /* 49 spell cast       */ {{0, 0}, 0, {EXPR_DETERMINED, 0, 0, 0, 0}},
    /* 50 missed           */ {{L_MISS, 0}, 0, {EXPR_FROWN, EXPR_ANGRY, 0, 0, 0}},
    /* 51 killed it        */ {{L_KILL, 0}, 0, {EXPR_SMILE, 0, 0, 0, 0}},
    /* 52 saw a friend die */ {{L_SCARED, L_DEATH}, 0, {EXPR_SHOCK, EXPR_SAD, 0, 0, 0}},
    /* 53 good find        */ {{L_FOUND, 0}, 0, {EXPR_JOY_2, 0, 0, 0, 0}},
    /* 54 thirsty          */ {{L_DRINK, 0}, 0, {EXPR_TIRED, 0, 0, 0, 0}},
    /* 55 laughs           */ {{0, 0}, 0, {EXPR_LAUGH, 0, 0, 0, 0}},
    /* 56 sighs            */ {{L_TIRED, 0}, 0, {EXPR_SAD, 0, 0, 0, 0}},
    /* 57 surprised        */ {{L_HMM, 0}, 0, {EXPR_SURPRISE, 0, 0, 0, 0}},
    /* 58 disgusted        */ {{L_BAD_ITEM, 0}, 0, {EXPR_DISGUST, 0, 0, 0, 0}},
    /* 59 angry            */ {{L_NO, 0}, 0, {EXPR_ANGRY, 0, 0, 0, 0}},
    /* 60 item received    */ {{0, 0}, 0, {EXPR_JOY_1, EXPR_JOY_2, 0, 0, 0}},
    /* 61 dismissed someone*/ {{L_BYE, 0}, 0, {EXPR_NOD_YES, EXPR_SAD, 0, 0, 0}},
    /* 62 woke up          */ {{0, 0}, 0, {EXPR_WAKE, 0, 0, 0, 0}},
    /* 63 looks up         */ {{0, 0}, 0, {EXPR_LOOK_UP, 0, 0, 0, 0}},
    /* 64 looks down       */ {{0, 0}, 0, {EXPR_LOOK_DOWN, 0, 0, 0, 0}},
    /* 65 selected         */ {{L_YES, 0}, 0, {EXPR_NOD_YES, EXPR_SMILE, 0, 0, 0}},
    /* 66 item sold        */ {{L_SHOP, 0}, 0, {EXPR_GREEDY, 0, 0, 0, 0}},
    /* 67 item repaired    */ {{L_REPAIR, 0}, 0, {EXPR_SMILE, 0, 0, 0, 0}},
    /* 68 bought           */ {{L_SHOP, L_THANKS}, 0, {EXPR_SMILE, EXPR_GREEDY, 0, 0, 0}},
    /* 69 wall bumped      */ {{0, 0}, 0, {EXPR_FROWN, 0, 0, 0, 0}},
    /* 70 stumbled         */ {{L_FALL, 0}, 0, {EXPR_SURPRISE, 0, 0, 0, 0}},
    /* 71 travel by coach  */ {{L_TRAVEL, 0}, 0, {EXPR_SMILE, EXPR_CURIOUS, 0, 0, 0}},
    /* 72 travel by boat   */ {{L_TRAVEL, 0}, 0, {EXPR_SMILE, EXPR_LOOK_UP, 0, 0, 0}},
    /* 73 fell             */ {{L_FALL, L_PAIN}, 0, {EXPR_FALLING, 0, 0, 0, 0}},
    /* 74 stuck            */ {{L_HMM, 0}, 0, {EXPR_FROWN, 0, 0, 0, 0}},
    /* 75 fed              */ {{L_THANKS, 0}, 0, {EXPR_SMILE, EXPR_RELIEF, 0, 0, 0}},
    /* 76 drank at tavern  */ {{L_DRINK, 0}, 0, {EXPR_LAUGH, EXPR_SMILE, 0, 0, 0}},
    /* 77 rested           */ {{0, 0}, 0, {EXPR_RELIEF, 0, 0, 0, 0}},
    /* 78 lesson taken     */ {{L_LEARN, 0}, 0, {EXPR_PROUD, 0, 0, 0, 0}},
    /* 79 too poor to learn*/ {{L_POOR, 0}, 0, {EXPR_SAD, 0, 0, 0, 0}},
    /* 80 rich party remark*/ {{L_RICH, 0}, 0, {EXPR_GREEDY, EXPR_WINK, 0, 0, 0}},
    /* 81 deposit, a rest  */ {{L_THANKS, 0}, 0, {EXPR_NOD_YES, 0, 0, 0, 0}},
    /* 82 healed           */ {{L_THANKS, 0}, 0, {EXPR_RELIEF, EXPR_SMILE, 0, 0, 0}},
    /* 83 donated          */ {{L_THANKS, 0}, 0, {EXPR_PROUD, 0, 0, 0, 0}},
    /* 84 refused service  */ {{L_NO, 0}, 0, {EXPR_FROWN, 0, 0, 0, 0}},
    /* 85 joined by someone*/ {{L_HIRE, 0}, 0, {EXPR_CHEER, EXPR_SMILE, 0, 0, 0}},
    /* 86 party is full    */ {{L_FULL, L_NO}, 0, {EXPR_BLOCKED, EXPR_SHAKE_NO, 0, 0, 0}},
    /* 87 trained          */ {{L_LEVEL, 0}, 0, {EXPR_PROUD, EXPR_CHEER, 0, 0, 0}},
    /* 88 won a game       */ {{L_KILL_BIG, 0}, 0, {EXPR_CHEER, 0, 0, 0, 0}},
    /* 89 lost a game      */ {{L_POOR, 0}, 0, {EXPR_SAD, EXPR_ANGRY, 0, 0, 0}},
    /* 90 bad smell        */ {{0, 0}, 0, {EXPR_DISGUST, 0, 0, 0, 0}},
    /* 91 dark place       */ {{L_SCARED, 0}, 0, {EXPR_SCARED_LOOK, 0, 0, 0, 0}},
    /* 92 treasure         */ {{L_RICH, L_FOUND}, 0, {EXPR_GREEDY, EXPR_JOY_2, 0, 0, 0}},
    /* 93 item equipped    */ {{0, 0}, 0, {EXPR_PROUD, EXPR_SMILE, 0, 0, 0}},
    /* 94 broken item      */ {{L_REPAIR, 0}, 0, {EXPR_FROWN, 0, 0, 0, 0}},
    /* 95 quest done       */ {{L_THANKS, L_LEVEL}, 0, {EXPR_CHEER, EXPR_PROUD, 0, 0, 0}},
    /* 96 waits            */ {{0, 0}, 0, {EXPR_TIRED, EXPR_LOOK_DOWN, 0, 0, 0}},
    /* 97 shivers          */ {{0, 0}, 0, {EXPR_AFRAID, 0, 0, 0, 0}},
    /* 98 stoned           */ {{0, 0}, 0, {EXPR_STONED, 0, 0, 0, 0}},
    /* 99 zombie           */ {{0, 0}, 0, {EXPR_JOY_1, EXPR_JOY_2, 0, 0, 0}},
    /*100 bye              */ {{L_BYE, 0}, 0, {EXPR_NOD_YES, 0, 0, 0, 0}},
    /*101 spell learnt     */ {{L_LEARN, L_CAST}, 0, {EXPR_PROUD, EXPR_SMILE, 0, 0, 0}},
    /*102 cannot learn     */ {{L_NO, 0}, 0, {EXPR_SHAKE_NO, 0, 0, 0, 0}},
    /*103 woken by a spell */ {{0, 0}, 0, {EXPR_WAKE, 0, 0, 0, 0}},
    /*104 no mana          */ {{L_NO_MANA, 0}, 0, {EXPR_TIRED, EXPR_FROWN, 0, 0, 0}},
    /*105 hurt a friend    */ {{L_NO, 0}, 0, {EXPR_SHOCK, 0, 0, 0, 0}},
    /*106 banned           */ {{L_DOOR_SHUT, 0}, 0, {EXPR_ANGRY, 0, 0, 0, 0}},
    /*107 last standing    */ {{L_ALONE, 0}, 0, {EXPR_ALONE, 0, 0, 0, 0}},
    /*108 map travel       */ {{L_TRAVEL, 0}, 0, {EXPR_DETERMINED, EXPR_NOD_YES, 0, 0, 0}},
    /*109 sad              */ {{L_TIRED, 0}, 0, {EXPR_SAD, 0, 0, 0, 0}},
};

// True when some reaction says the line.
constexpr bool line_is_used(int line) {
  if (line <= 0) return false;
  for (const ReactionRow& r : kReactionTable)
    if (r.lines[0] == line || r.lines[1] == line) return true;
  return false;
}

// The variant table: byte (line x 25 + voice) = the takes of that line the voice has, 0 when the
// voice lacks the line. Every voice has the pain line twice (both are kept ready); the two zombie
// voices (23, 24) only groan: pain, death and the hungry line. Other lines have one or two takes,
// spread so that neighbouring voices differ.
constexpr std::array<uint8_t, kVoiceLines * kVoiceCount> make_variant_table() {
  std::array<uint8_t, kVoiceLines * kVoiceCount> t{};
  for (int line = 1; line < kVoiceLines; ++line) {
    if (!line_is_used(line)) continue;
    for (int voice = 0; voice < kVoiceCount; ++voice) {
      uint8_t n = uint8_t((line * 7 + voice * 3) % 5 < 2 ? 1 : 2);
      if (voice >= 23) n = (line == L_PAIN || line == L_DEATH || line == L_HUNGRY) ? 1 : 0;
      if (line == L_PAIN) n = 2;
      t[size_t(line * kVoiceCount + voice)] = n;
    }
  }
  return t;
}
constexpr std::array<uint8_t, kVoiceLines * kVoiceCount> kVoiceVariants = make_variant_table();

// Takes of a line for a voice; 0 for a line or voice outside the table.
constexpr int voice_line_variants(int voice, int line) {
  if (voice < 0 || voice >= kVoiceCount || line <= 0 || line >= kVoiceLines) return 0;
  return kVoiceVariants[size_t(line * kVoiceCount + voice)];
}

// The sound id of a take: 4998 + 100 x voice + 2 x line + variant.
constexpr int voice_sound_id(int voice, int line, int variant) { return 4998 + 100 * voice + 2 * line + variant; }
static_assert(voice_sound_id(3, 15, 1) == 5329);

}  // namespace portraits
