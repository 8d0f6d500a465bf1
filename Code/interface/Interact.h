// Interacting with what lies in front of the party: the event-trigger key's activation of the
// nearest thing in front (`interact_with_object_in_front`, one thing by id in
// `interact_with_object`), the name of what is in front for the status line
// (`name_of_object_in_front`) and the actors in view or in reach for area spells
// (`collect_actors_in_view`, `collect_actors_in_range`).
//
// Software rendering reads the object ids the renderers leave in the display's depth and
// object-id buffer (depth in the high 16 bits, id in the low 16 bits, so comparing whole values
// compares depths first); hardware rendering asks the picking object `vis` (world/Picking.h).
//
// Owned by the interface. The key actions call interact_with_object_in_front on the event-trigger
// key in the game view; combat and spells call the collections. Main thread only.
//
// Every id read from the buffer or a pick is checked against its table before use (a stale id
// of last frame's buffer after a level change is skipped); the scan windows are clamped to the
// buffer whatever the view rectangle says.
#pragma once
#include <cstdint>

// Activates the nearest thing in front of the party that reacts (within 512 units).
void interact_with_object_in_front();
// Activates one thing by object id: true when nothing happened (the caller may try the next),
// false when it reacted or took the activation.
bool interact_with_object(int32_t id);
// The actors seen in the view no deeper than `depth`, each once, at most n - 1; the count.
int collect_actors_in_view(int32_t* ids, int n, int32_t depth);
// The actors within `distance` of the party (approx_distance), in array order, at most n - 1.
int collect_actors_in_range(int32_t* ids, int n, int32_t distance);
// Puts the name of the nearest nameable thing in front on the status line; its id, or 0.
int32_t name_of_object_in_front();
// The hover text of a decoration (its event's hint, an interactive decoration's text by its byte,
// else its kind's name) or a facet (its event's hint); null for none or another kind. `silent`
// is set for a decoration whose event has no hint (it names nothing and nothing else is tried).
const char* decoration_or_facet_hint(int32_t id, bool* silent);
