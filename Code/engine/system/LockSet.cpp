/*
 * Defines the lock set's construction and destruction, both left to its members in their declared
 * order.
 */
#include "engine/system/LockSet.h"

CLockSet::CLockSet() = default;

CLockSet::~CLockSet() = default;
