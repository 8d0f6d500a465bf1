/*
 * Defines the lock set's defaulted constructor and destructor out of line.
 */
#include "engine/LockSet.h"

CLockSet::CLockSet() = default;

CLockSet::~CLockSet() = default;
