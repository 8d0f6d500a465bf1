/*
 * Keeps four party members' faces and voices in step with their state. Loading fills the shared
 * slot table party_portrait_slots with archive texture indices; reactions choose a voice line and
 * a face; the per-frame update ages that face or replaces it with an idle or condition face;
 * drawing turns expression and time into a frame number and then a slot. Loading has to come
 * first, because slots hold -1 until then and pictures resolve to null. Releasing textures also
 * clears the slots that pointed at them, so a later load starts from new copies.
 */
#include "party/Portraits.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/data/FrameTables.h"
#include "engine/data/TextureArchive.h"
#include "engine/display/Screen16.h"
#include "engine/sound/Sound.h"
#include "engine/system/Settings.h"
#include "engine/system/Shell.h"
#include "engine/system/Timer.h"
#include "party/Events.h"
#include "party/LevelLoad.h"
#include "party/NPCTable.h"
#include "party/Party.h"
#include "world/ActiveOverlayList.h"

using namespace portraits;

// Texture slots start at -1 because 0 is a valid index, while the voice indices stay at 0, which
// means no sound is held.
PartyPortraitSlots party_portrait_slots = [] {
  PartyPortraitSlots s{};
  for (auto& member : s.frames)
    for (int32_t& slot : member) slot = -1;
  s.eradicated = s.dead = s.face_mask = -1;
  return s;
}();
uint32_t drawn_frame_counter = 0;
std::function<void(Player& player, int reaction)> reaction_trace;

namespace {

constexpr int kPortraitX[4] = {34, 149, 264, 379};  // the interface's portrait places
constexpr int kPortraitY = 388;
constexpr int kPainLine = 15;
// portrait_frame values for the two whole-picture states (outside the frame numbers 1-56).
constexpr uint16_t kDrawnDead = 1000, kDrawnEradicated = 1001;
constexpr int kHiredX[2] = {489, 559};
constexpr int kHiredY = 152;
// The buffs that glow over a portrait.
constexpr int kGlowingBuffs[5] = {PLAYER_BUFF_BLESS, PLAYER_BUFF_HASTE, PLAYER_BUFF_HEROISM, PLAYER_BUFF_SHIELD,
                                  PLAYER_BUFF_STONESKIN};

// The names last put into each member's frame slots: a slot is reused in place only while it
// still holds what we put there (anything else may have released and reused it).
char loaded_names[4][kPortraitFrames][16] = {};

// The faces' and voices' own rolls (the runtime's rand() formula on a state of their own): the
// idle faces roll once per drawn frame, and drawing must not move the game's random numbers (the
// monsters' and the loot's rolls would then follow the frame rate).
uint32_t roll_state = 1;
// Gives 0-32767 from the upper half of the state. From the starting state 1 the state becomes
// 2745024, and shifting it right by 16 gives a first roll of 41.
int portrait_roll() {
  roll_state = roll_state * 214013u + 2531011u;
  return static_cast<int>((roll_state >> 16) & 0x7FFF);
}
// Starts at a value the counter does not begin with, so the first update, at counter 0, is not
// taken for a repeat.
uint32_t last_update_frame = 0xFFFFFFFFu;

// Compares without regard to ASCII case; the names match only if both end at the same place.
bool same_name(const char* a, const char* b) {
  for (;; ++a, ++b) {
    const int x = (*a >= 'A' && *a <= 'Z') ? *a + 32 : *a;
    const int y = (*b >= 'A' && *b <= 'Z') ? *b + 32 : *b;
    if (x != y) return false;
    if (!x) return true;
  }
}

// The shared mask slot is refused even when in use: reloading it in place for one member would
// change the picture of every other slot that points to it. The range test must precede the
// texture lookup.
bool still_ours(int member, int frame) {
  const int slot = party_portrait_slots.frames[member][frame];
  if (slot < 0 || slot >= LODTextureArchive::kMaxTextures || slot == party_portrait_slots.face_mask) return false;
  const LODTexture& t = icons_archive.texture(slot);
  return t.in_use() && loaded_names[member][frame][0] && same_name(t.name, loaded_names[member][frame]);
}

// A picture the archive lacks is not drawn (-1), rather than standing in with "pending".
bool archive_has(const char* name) { return icons_archive.file().is_open() && icons_archive.file().exists(name); }

int load_extra(const char* name) {
  return archive_has(name) ? icons_archive.load_texture(name, LODTextureArchive::kPalette16) : -1;
}

// Puts a face's 56 frames into a member's slots: in place where the slot is still ours, else as
// new copies (each member keeps its own, so that one member's reload leaves the others alone).
void load_member_frames(int member, int face) {
  const char* base = portrait_base_name(face);
  for (int n = 0; n < kPortraitFrames; ++n) {
    int32_t& slot = party_portrait_slots.frames[member][n];
    if (!base) {
      // Members without a valid face share one mask texture, loaded here only if nobody has loaded
      // it yet.
      if (party_portrait_slots.face_mask < 0) party_portrait_slots.face_mask = load_extra("FACEMASK");
      slot = party_portrait_slots.face_mask;
      // An empty name makes still_ours fail, so a later real face gets its own texture instead of
      // overwriting the mask.
      loaded_names[member][n][0] = 0;
      continue;
    }
    char name[16];
    // Files are numbered from 1 and the array from 0: face 0 with n = 0 gives "pc01-01".
    std::snprintf(name, sizeof name, "%s%02d", base, n + 1);
    if (!archive_has(name)) {
      slot = -1;
      loaded_names[member][n][0] = 0;
      continue;
    }
    // The ownership test runs first, so a slot that now holds something else is never overwritten.
    // A reload that does not return 1 falls back to a new slot.
    if (!(still_ours(member, n) && icons_archive.reload_texture(slot, name, LODTextureArchive::kPalette16) == 1))
      slot = icons_archive.load_texture(name, LODTextureArchive::kPalette16, true);
    std::snprintf(loaded_names[member][n], sizeof loaded_names[member][n], "%s", name);
  }
}

int frame_entry(int expression) {
  if (!player_frame_table.frames || player_frame_table.count <= 0) return -1;
  return player_frame_table.find_expression(expression);
}

// Table totals are in units of 8 ticks, so a total of 12 lasts 96 ticks. The result is capped
// because lengths are stored in 16 bits; 0 makes the expression end at the next update.
uint16_t animation_length(int expression) {
  const int entry = frame_entry(expression);
  if (entry < 0) return 0;
  return static_cast<uint16_t>(std::min<int>(player_frame_table.frames[entry].total * 8, 0xFFFF));
}

// Matches by address, so a copy of a Player gives -1 and has no picture of its own.
int member_index(const Player& p) {
  for (int i = 0; i < Party::kMembers; ++i)
    if (&party.players[i] == &p) return i;
  return -1;
}

const LODTexture* texture_at(int slot) {
  if (slot < 0 || slot >= LODTextureArchive::kMaxTextures) return nullptr;
  const LODTexture& t = icons_archive.texture(slot);
  return t.in_use() ? &t : nullptr;
}

// The per-game NPC records travelling with the party beyond the hired two, as the hired list
// counts them: the entry n of the list (hired ones first).
NPCRecord* hired_list_entry(int n) { return get_npc(-(n + 1)); }

int hired_list_size() {
  int count = 0;
  for (const char* name : hired_npc_names)
    if (name && *name) ++count;
  return count + count_hired_npcs();
}

}  // namespace

// ---- faces ----

int condition_face(int condition) {
  // Indexed by condition number. Entries 6 to 11 alternate between the poisoned and diseased
  // faces, so different conditions can share one face.
  static constexpr int kFaces[17] = {EXPR_CURSED,      EXPR_WEAK,         EXPR_ASLEEP,     EXPR_AFRAID,
                                     EXPR_DRUNK,       EXPR_INSANE,       EXPR_POISONED,   EXPR_DISEASED,
                                     EXPR_POISONED,    EXPR_DISEASED,     EXPR_POISONED,   EXPR_DISEASED,
                                     EXPR_PARALYZED,   EXPR_UNCONSCIOUS,  EXPR_DEAD,       EXPR_STONED,
                                     EXPR_ERADICATED};
  return condition >= 0 && condition <= 16 ? kFaces[condition] : 0;
}

// The bands are weights out of 100: face 13 gets 25, face 17 gets 3 and each other face 6. A roll
// of 44 falls in 43-45 and gives 17.
int idle_face(int d) {
  if (d < 25) return 13;
  if (d <= 30) return 14;
  if (d <= 36) return 15;
  if (d <= 42) return 16;
  if (d <= 45) return 17;
  if (d <= 51) return 18;
  if (d <= 57) return 19;
  if (d <= 63) return 20;
  if (d <= 69) return 54;
  if (d <= 75) return 55;
  if (d <= 81) return 56;
  if (d <= 87) return 57;
  if (d <= 93) return 29;
  return 30;
}

const char* portrait_base_name(int face) { return face >= 0 && face < kFaceCount ? kFaceBaseNames[face] : nullptr; }

// ---- reactions and expressions ----

void Player::play_reaction(int reaction) {
  // Runs before the range check, so the trace also sees reactions that are then ignored.
  if (reaction_trace) reaction_trace(*this, reaction);
  if (reaction < 0 || reaction >= kReactionCount) return;
  const ReactionRow& row = kReactionTable[reaction];
  bool spoke = false;
  if (user_options.voice_level > 0) {
    int lines[2], count = 0;
    // Packs the non-zero lines together so that the roll below never lands on an empty place.
    for (const uint8_t line : row.lines)
      if (line) lines[count++] = line;
    if (count > 0) {
      const int line = lines[portrait_roll() % count];
      // A voice may lack the line, as voice 23 lacks the greeting; it then stays silent but the
      // face still changes.
      const int takes = voice_line_variants(voice, line);
      if (takes > 0) {
        const int take = portrait_roll() % takes;
        sound_system.play_sound(voice_sound_id(voice, line, take), (slot_number() << 3) | 4, 0, -1, 0, 0,
                                volume_for_step(user_options.voice_level, 128), 0);
        spoke = true;
      }
    }
  }
  int faces[5], count = 0;
  for (const uint8_t e : row.expressions)
    if (e) faces[count++] = e;
  // Reaction 33 has a line but no faces: it speaks and leaves the portrait as it is.
  if (count == 0) return;
  const int expression = faces[portrait_roll() % count];
  // Zero lets set_expression take the length from the frame table.
  int ticks = 0;
  if (expression == EXPR_TALKING && spoke) ticks = static_cast<int>(int64_t{voice_length_ms} * 128 / 1000);
  set_expression(expression, ticks);
}

// Starts a face unless the one shown outranks it. A refused call changes nothing, so the running
// face keeps its time and length.
void Player::set_expression(int new_expression, int ticks) {
  const int shown = this->expression;
  const bool wakes = new_expression == EXPR_WAKE && (shown == EXPR_ASLEEP || shown == EXPR_STONED);
  if (!wakes) {
    // These faces yield to no reaction; the exception is waking from stone, which skipped this
    // block. Otherwise update_portrait_expressions replaces them once the condition changes.
    if (shown == EXPR_STONED || shown == EXPR_DEAD || shown == EXPR_ERADICATED) return;
    const bool condition_shown = (shown >= EXPR_CURSED && shown <= EXPR_INSANE) || (shown >= EXPR_DISEASED && shown <= EXPR_UNCONSCIOUS);
    if (condition_shown && (new_expression < EXPR_PAIN_1 || new_expression > EXPR_PAIN_3)) return;
  }
  this->expression = static_cast<uint16_t>(std::clamp(new_expression, 0, 0xFFFF));
  expression_time = 0;
  // A positive tick count overrides the animation's own length.
  expression_length = ticks > 0 ? static_cast<uint16_t>(std::min(ticks, 0xFFFF)) : animation_length(new_expression);
  redraw_all = true;
}

// ---- per frame ----

void update_portrait_expressions() {
  if (drawn_frame_counter == last_update_frame) return;
  last_update_frame = drawn_frame_counter;
  // A negative delta counts as no time, so neither faces nor hire timers run backwards.
  const int c = std::max(0, game_timer.frame_delta);
  for (Player& p : party.players) {
    const Condition worst = p.worst_condition();
    // Members in these two states run the idle cycle. A cured member returns to the plain face
    // here at once, because condition faces are stored with length 0.
    if (worst == CONDITION_GOOD || worst == CONDITION_ZOMBIE) {
      p.expression_time = static_cast<uint16_t>(std::min(p.expression_time + c, 0xFFFF));
      if (p.expression_time < p.expression_length) continue;
      p.expression_time = 0;
      // Any other face is followed by the plain one. From the plain face, one roll in five starts
      // an idle face; the rest extend it by 32 to 287 ticks, about a quarter of a second to two
      // and a quarter at 128 ticks a second.
      if (p.expression != EXPR_PLAIN || portrait_roll() % 5 != 0) {
        p.expression = EXPR_PLAIN;
        p.expression_length = static_cast<uint16_t>(32 + portrait_roll() % 256);
      } else {
        const int face = idle_face(portrait_roll() % 100);
        p.expression = static_cast<uint16_t>(face);
        p.expression_length = animation_length(face);
      }
      continue;
    }
    // A pain face plays to its end over a condition; any other reaction is replaced by the
    // condition face at this update.
    const bool in_pain = p.expression >= EXPR_PAIN_1 && p.expression <= EXPR_PAIN_3;
    if (in_pain && p.expression_time + c < p.expression_length) {
      p.expression_time = static_cast<uint16_t>(p.expression_time + c);
      continue;
    }
    // Time is held at 0, so the condition face stays on the same picture until something else is
    // set.
    p.expression_length = 0;
    p.expression_time = 0;
    if (worst <= CONDITION_ERADICATED) p.expression = static_cast<uint16_t>(condition_face(worst));
  }
  // Timed hires: a hired NPC whose record carries a hire time (spare2, in ticks) leaves when it
  // runs out.
  for (int i = 0; i < Party::kHiredNpcs; ++i) {
    NPCRecord& npc = party.hired_npcs[i];
    if (npc.spare2 == 0) continue;
    // Clamped at 0 so that overshoot still ends the hire: 5 ticks left and a delta of 8 gives 0,
    // and the NPC leaves in this same update.
    npc.spare2 = std::max(0, npc.spare2 - c);
    if (npc.spare2 > 0) continue;
    party.clear_hired_npc(i);
    // The list is now shorter, and an old scroll position could lie past its end, where nothing
    // would be drawn.
    party.party_variables[kPartyNpcListPosition] = 0;
    count_hired_npcs();
    redraw_all = true;
  }
}

// ---- loading ----

void load_party_portraits() {
  PartyPortraitSlots& s = party_portrait_slots;
  s.eradicated = load_extra("ERADCATE");
  s.dead = load_extra("DEAD");
  s.face_mask = load_extra("FACEMASK");
  for (int i = 0; i < Party::kMembers; ++i) {
    load_member_frames(i, party.players[i].face);
    const int voice = party.players[i].voice;
    // Two takes suffice, since the variant table gives every valid voice exactly two for the pain
    // line. The old take is released first so that repeated loading does not pile up; a voice
    // outside the table keeps 0.
    for (int take = 0; take < 2; ++take) {
      if (s.voice_indices[i][take]) sound_list.release_sound(s.voice_indices[i][take], true);
      s.voice_indices[i][take] = 0;
      if (take < voice_line_variants(voice, kPainLine))
        s.voice_indices[i][take] = sound_list.load_sound(voice_sound_id(voice, kPainLine, take), true);
    }
    // No drawn state has the number 0, so the next draw cannot skip this member.
    party.players[i].portrait_frame = 0;
  }
  const int spell96 = icon_frame_table.findIcon("spell96");
  // The name is compared as well as the index, so that only an entry really called "spell96" has
  // its textures loaded.
  if (spell96 >= 0 && spell96 < icon_frame_table.count && same_name(icon_frame_table.frames[spell96].animation_name, "spell96"))
    icon_frame_table.loadIconTextures(spell96);
  redraw_all = true;
}

void reload_player_portrait(int slot, int face) {
  if (slot < 0 || slot >= Party::kMembers) return;
  load_member_frames(slot, face);
  party.players[slot].portrait_frame = 0;
  redraw_all = true;
}

void release_party_voices() {
  for (auto& member : party_portrait_slots.voice_indices)
    for (int32_t& index : member) {
      // Zeroing the index after release keeps a second call from releasing the same sound again.
      if (index) sound_list.release_sound(index, true);
      index = 0;
    }
  release_textures_after_mark();
}

void release_textures_after_mark() {
  // Slots are compared with this mark after the release: with a mark of 400, slot 399 is kept and
  // slot 400 is forgotten.
  const int mark = icons_archive.permanent_mark();
  icons_archive.release_level_textures();
  // Slots above the mark are gone: forget the ones that pointed there.
  PartyPortraitSlots& s = party_portrait_slots;
  for (int i = 0; i < Party::kMembers; ++i)
    for (int n = 0; n < kPortraitFrames; ++n)
      if (s.frames[i][n] >= mark) {
        s.frames[i][n] = -1;
        loaded_names[i][n][0] = 0;
      }
  for (int32_t* extra : {&s.eradicated, &s.dead, &s.face_mask})
    if (*extra >= mark) *extra = -1;
}

// Lowering the mark to count first puts the portraits themselves among the textures to be
// released. Only afterwards is the old mark restored, limited to the number of textures the
// archive still reports.
void release_party_portraits(int count, int mark) {
  icons_archive.set_permanent_mark(std::max(0, count));
  release_textures_after_mark();
  icons_archive.set_permanent_mark(std::min(std::max(0, mark), icons_archive.count()));
}

// ---- drawing ----

int portrait_frame_number(const Player& p) {
  const int entry = frame_entry(p.expression);
  if (entry < 0) return 1;
  const PlayerFrame* frame = player_frame_table.get_frame(entry, p.expression_time);
  const int n = frame ? frame->texture_frame : 1;
  return n >= 1 && n <= kPortraitFrames ? n : 1;
}

const LODTexture* portrait_picture(const Player& p) {
  // Tests the conditions rather than the expression, so the picture is right even before the next
  // update; eradicated wins over dead.
  if (p.has_condition(CONDITION_ERADICATED)) return texture_at(party_portrait_slots.eradicated);
  if (p.has_condition(CONDITION_DEAD)) return texture_at(party_portrait_slots.dead);
  const int i = member_index(p);
  if (i < 0) return nullptr;
  return texture_at(party_portrait_slots.frames[i][portrait_frame_number(p) - 1]);
}

void draw_party_portraits(bool force, const PortraitDrawContext& context) {
  // 1. The delayed reaction.
  if (pending_party_reaction.countdown != 0) {
    pending_party_reaction.countdown -= game_timer.frame_delta;
    if (pending_party_reaction.countdown <= 0) {
      const int m = pending_party_reaction.member;
      const int reaction = pending_party_reaction.reaction;
      // Cleared before playing, so the request is spent even if the member can no longer act.
      // Members are numbered 1-4 here, with 0 matching nobody.
      pending_party_reaction = {};
      if (m >= 1 && m <= Party::kMembers && party.players[m - 1].can_act()) party.players[m - 1].play_reaction(reaction);
    }
  }
  // 2-3. The pictures and the buff glow.
  for (int i = 0; i < Party::kMembers; ++i) {
    Player& p = party.players[i];
    uint16_t drawn;
    if (p.has_condition(CONDITION_ERADICATED))
      drawn = kDrawnEradicated;
    else if (p.has_condition(CONDITION_DEAD))
      drawn = kDrawnDead;
    else
      drawn = static_cast<uint16_t>(portrait_frame_number(p));
    // An unchanged portrait skips the glow below too, so overlays are painted only together with a
    // newly drawn picture.
    if (drawn == p.portrait_frame && !force) continue;
    // Recorded even when no picture is found; the member is then tried again only on a frame
    // change or a forced draw.
    p.portrait_frame = drawn;
    if (const LODTexture* picture = portrait_picture(p)) {
      if (game_timer.paused)
        screen.DrawTextureHalfBright(kPortraitX[i], kPortraitY - 1, picture);
      else
        screen.DrawTextureTransparent(kPortraitX[i], kPortraitY, picture);
    }
    // One active buff is enough, and the break keeps the overlays from being drawn once per buff.
    for (const int buff : kGlowingBuffs)
      if (p.effects[buff].expiry != 0) {
        draw_portrait_overlays(i);
        break;
      }
  }
  // 4. The ready markers.
  const int marker = (party.flags & 0x10) ? 2 : (party.flags & 0x20) ? 1 : 0;
  const LODTexture* picture = context.ready_markers[marker];
  if (!picture) return;
  for (int i = 0; i < Party::kMembers; ++i) {
    const Player& p = party.players[i];
    // In turn-based mode only the member whose turn it is gets the marker, and turn_member 0
    // matches nobody. Otherwise each member who can act and has recovered gets one.
    const bool ready = party.turn_based ? context.turn_member == i + 1 : (p.can_act() && p.recovery == 0);
    if (ready) screen.DrawTextureTransparent(kPortraitX[i] + 40, kPortraitY - 6, picture);
  }
}

void draw_hired_npc_portraits() {
  const int scroll = party.party_variables[kPartyNpcListPosition];
  const int size = hired_list_size();
  const int spell96 = icon_frame_table.findIcon("spell96");
  const bool has_glow = spell96 >= 0 && spell96 < icon_frame_table.count &&
                        same_name(icon_frame_table.frames[spell96].animation_name, "spell96");
  for (int k = 0; k < 2; ++k) {
    const int n = scroll + k;
    if (n >= size) break;
    // List entries map to negative NPC numbers: entry 0 asks for -1, entry 1 for -2.
    const NPCRecord* npc = hired_list_entry(n);
    if (!npc) continue;
    char name[16];
    // The clamp keeps the number to three digits, so portrait 7 gives "NPC007" and the name always
    // fits the buffer.
    std::snprintf(name, sizeof name, "NPC%03d", static_cast<int>(std::clamp(npc->portrait, 0, 999)));
    const int slot = load_extra(name);
    if (const LODTexture* picture = texture_at(slot)) screen.DrawTextureTransparent(kHiredX[k], kHiredY, picture);
    // Only records inside the party's own array are counted down by the update, so only those may
    // glow.
    const bool hired = npc >= &party.hired_npcs[0] && npc < &party.hired_npcs[Party::kHiredNpcs];
    if (hired && npc->spare2 != 0 && has_glow) {
      // Both places use the same running time, so two glowing portraits animate in step.
      const IconFrame* frame = icon_frame_table.getFrame(spell96, game_timer.total);
      if (frame) {
        if (const LODTexture* glow = texture_at(frame->texture_slot)) screen.DrawTextureTransparent(kHiredX[k], kHiredY, glow);
      }
    }
  }
}
