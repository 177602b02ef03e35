// The engine's own pseudo-random generator, shared by all records.
#ifndef KORVANE_RANDOM_H
#define KORVANE_RANDOM_H

#include <cstdint>

namespace korvane {

// With pin set, every later seeding uses seed instead of the clock; the state
// is also set to seed at once.
void PinRandomSeed(bool pin, std::uint32_t seed);

// The generator state: tests compare sequences by it, and a run call that is
// broken off puts back the state it found.
std::uint32_t RandomState();
void SetRandomState(std::uint32_t state);

} // namespace korvane

#endif // KORVANE_RANDOM_H
