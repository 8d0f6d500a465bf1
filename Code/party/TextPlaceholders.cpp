/*
 * Expands the percent codes of a text into one shared output buffer. The NPC, the member and the
 * house are settled once; then the text is walked, plain characters are copied and the up to two
 * characters after a percent sign become a number that selects what to append. Numbers, dates and
 * the item's name pass through a second shared buffer, whose last content code 4 can repeat. The
 * award pick outlives a call until it is reset, while the returned text is overwritten by the next
 * expansion.
 */
#include "party/TextPlaceholders.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "engine/display/PixelFormat.h"
#include "engine/system/GameText.h"
#include "engine/system/Shell.h"
#include "orvtext/orvtext.h"
#include "party/Events.h"
#include "party/Houses.h"
#include "party/Itemdata.h"
#include "plat/random.h"
#include "party/NPCTable.h"
#include "party/Party.h"
#include "party/PartyTime.h"

const NPCRecord* placeholder_house_npc = nullptr;
const char* placeholder_house_npc_name = nullptr;

namespace {

char output[kPlaceholderTextSize];
char scratch[128];
size_t output_length = 0;

// The awards %08 may name, and the remembered pick (0: none yet).
constexpr int kPraiseAwards[] = {1, 2, 3, 4, 5, 7, 32, 33, 36, 37, 38, 40, 41, 42, 43, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 60};
int award_pick = 0;

// Adds text at the running length and keeps one byte for the terminating zero; what does not fit
// is dropped, and null adds nothing.
void append(const char* text) {
  if (!text) return;
  while (*text && output_length + 1 < kPlaceholderTextSize) output[output_length++] = *text++;
  output[output_length] = 0;
}

// A number through the scratch buffer ("%lu" of a 32-bit long).
void append_number(int64_t value) {
  // The value is printed as unsigned 32 bits, so -1 would read 4294967295.
  std::snprintf(scratch, sizeof scratch, "%u", static_cast<uint32_t>(value));
  append(scratch);
}

const char* text_or_empty(const char* t) { return t ? t : ""; }

// The date of a game time as game text 378 ("%s %d, %d": month, day of the month + 1, year).
void append_date(int64_t ticks) {
  const GameDate d = GameDate::from_ticks(ticks);
  const char* month = d.month >= 0 && d.month < 12 ? text_or_empty(month_names[d.month]) : "";
  _snprintfex(scratch, sizeof scratch, game_text(378), month, d.day + 1, d.year);
  append(scratch);
}

// The character's name (16 bytes, not always terminated).
void append_member_name(const Player* p) {
  if (!p) return;
  // The extra zeroed byte terminates a name that fills all of its bytes.
  char name[sizeof p->name + 1] = {};
  std::memcpy(name, p->name, sizeof p->name);
  append(name);
}

const House* house_of(int id) { return id >= 1 && id <= kHouseCount ? &houses[id - 1] : nullptr; }

int award_of(const Player* p) {
  // The remembered pick comes before the member is looked at, so until the reset every later call
  // gives the same award, even for another member.
  if (award_pick) return award_pick;
  if (!p) return 0;
  int owned[std::size(kPraiseAwards)];
  int count = 0;
  for (const int a : kPraiseAwards)
    if (test_bit(p->award_bits, a)) owned[count++] = a;
  // Returning here avoids a remainder by zero and remembers nothing, so a later call may still
  // pick.
  if (count == 0) return 0;
  award_pick = owned[plat::crt_rand() % count];
  return award_pick;
}

// The code of the (at most two) characters after '%': the standard decimal conversion.
int code_of(const char* at, size_t length) {
  // The zeroed third byte terminates the code for any length from 0 to 2.
  char code[3] = {};
  std::memcpy(code, at, length);
  return table_number(code);
}

}  // namespace

void reset_placeholder_picks() {
  award_pick = 0;
  reset_name_pick();
}

const char* expand_text_placeholders(const char* text, int character, const Item* item, int house, int price_kind,
                                     const int64_t* date) {
  output[0] = 0;
  scratch[0] = 0;
  output_length = 0;
  if (!text) {
    append("Invalid String Passed");
    return output;
  }

  const NPCRecord* npc = placeholder_house_npc;
  const char* npc_name_text = placeholder_house_npc_name;
  // The NPC and its name are replaced together, so the two always come from the same source.
  if (!npc) {
    npc = get_npc(talking_npc_id);
    npc_name_text = npc_name(talking_npc_id);
  }
  const bool npc_female = npc && npc->sex == 1;
  const Player* p = character >= 0 && character < Party::kMembers ? &party.players[character] : nullptr;
  const bool female = p && p->sex == 1;
  const House* h = house_of(house);
  // Without a house the factor is 0: the base buying and identify prices then become 1, the base
  // sale price half the value and the base repair price a sixth of it, each at least 1.
  const float factor = h ? h->val : 0.0f;

  for (const char* at = text; *at;) {
    if (*at != '%') {
      const char c[2] = {*at++, 0};
      append(c);
      continue;
    }
    ++at;
    // Counts the characters left, at most two, so that a percent sign at the end of the text does
    // not lead past its zero. Both characters are consumed even when the conversion stops after
    // the first: "%5x" is code 5.
    const size_t length = at[0] == 0 ? 0 : at[1] == 0 ? 1 : 2;
    const int code = code_of(at, length);
    at += length;
    switch (code) {
      case 1: append(npc_name_text); break;
      case 2: append_member_name(p); break;
      case 3:
      case 9: append(game_text(npc_female ? 384 : 383)); break;
      // Repeats the last number, date or item name formatted in this call; before the first one it
      // is empty.
      case 4: append(scratch); break;
      case 5: {
        const int hour = event_calendar().hour;
        // Hours 5 to 10 take text 395, 11 to 19 take 396, and 20 to 4 take 397.
        append(game_text(hour >= 5 && hour <= 10 ? 395 : hour >= 11 && hour <= 19 ? 396 : 397));
        break;
      }
      case 6: append(game_text(female ? 387 : 385)); break;
      case 7: append(game_text(female ? 389 : 386)); break;
      case 8: {
        const int award = award_of(p);
        append(award ? award_text(award) : npc_text_entry(56));
        break;
      }
      case 10: append(game_text(female ? 389 : 388)); break;
      case 11: append(reputation_word(party_reputation())); break;
      case 12: append(reputation_word(npc ? npc->reputation : 0)); break;
      case 13:
        if (p) append(pick_name_with_initial(p->name[0], female ? 1 : 0));
        break;
      case 14:
      case 16: append(game_text(npc_female ? 391 : 390)); break;
      case 15: append(game_text(393)); break;
      case 17: {
        // A missing NPC or a profession outside the table falls back to row 0, which keeps the
        // index in range.
        const int profession = npc && npc->profession >= 0 && npc->profession < kNpcProfessions ? npc->profession : 0;
        // A hundredth of the cost, rounded down but at least 1: a cost of 250 gives 2, a cost of
        // 50 gives 1.
        const int64_t fee = npc_table.professions[profession].cost / 100;
        append_number(fee < 1 ? 1 : fee);
        break;
      }
      case 23: {
        const int row = map_stats.find_by_file_name(current_map_name);
        const char* name = row > 0 ? map_stats.maps[row].name : nullptr;
        append(name && *name ? name : game_text(394));
        break;
      }
      case 24:
        if (item) {
          // The colour takes exactly five digits, enough for any 16-bit pixel value (at most
          // 65535).
          std::snprintf(scratch, sizeof scratch, "\f%05d%s\f00000", int(rgb_to_pixel16(255, 255, 155)),
                        text_or_empty(item->get_display_name()));
          append(scratch);
        }
        break;
      case 25:
        if (item) {
          // Code 25 shows the prices without the trade skill and needs only the item; code 27
          // needs the member too, because the skill enters its prices.
          const int32_t v = item->get_value();
          switch (price_kind) {
            case 3: append_number(Player::base_sell_price(v, factor)); break;
            case 4: append_number(Player::base_identify_price(factor)); break;
            case 5: append_number(Player::base_repair_price(v, factor)); break;
            case 6: append_number(Player::base_sell_price(v, factor) / 2); break;
            default: append_number(Player::base_buy_price(v, factor)); break;
          }
        }
        break;
      case 27:
        if (item && p) {
          const int32_t v = item->get_value();
          // A broken item sells for 1 in both sale kinds, whatever its value; the identify, repair
          // and buying prices ignore the flag.
          const bool broken = (item->flags & ITEM_BROKEN) != 0;
          switch (price_kind) {
            case 3: append_number(broken ? 1 : p->sell_price(v, factor)); break;
            case 4: append_number(p->identify_price(factor)); break;
            case 5: append_number(p->repair_price(v, factor)); break;
            case 6: append_number(broken ? 1 : p->sell_price(v, factor) / 2); break;
            default: append_number(p->buy_price(v, factor)); break;
          }
        }
        break;
      case 28:
        if (h) append(h->owner_title);
        break;
      case 29:
        if (p) append_number(p->identify_price(factor));
        break;
      case 30:
        if (date) append_date(*date);
        break;
      case 31:
      case 32:
      case 33:
      case 34: append_member_name(&party.players[code - 31]); break;
      default:
        // Codes 51 to 70 map to time stamps 0 to 19; any other unknown code prints its own number,
        // so "%99" gives 99.
        if (code >= 51 && code <= 70)
          append_date(party.time_stamps2[code - 51]);
        else
          append_number(code);
        break;
    }
  }
  return output;
}
