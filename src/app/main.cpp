#include "app/Kelmo.h"

// The library's entry finds the game through this object, so it must exist before main runs.
__attribute__((init_priority(1003))) Kelmo application;
