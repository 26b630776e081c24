// The key of a table of places (vertices welded by where they are): mixed
// from every bit of a place, and keyed afresh each run, by the clock and
// where the program runs, so that no file can be made to put its places in
// one slot. What the tables give does not depend on the key: only how long
// they take.
#ifndef QUELVOR_PLACE_KEY_H
#define QUELVOR_PLACE_KEY_H

#include <chrono>
#include <cstdint>

namespace placekey {

// Every bit of x into every bit of the result (a bijection).
inline std::uint64_t mix(std::uint64_t x)
{
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// A key of this run's own.
inline std::uint64_t fresh()
{
    const int here = 0;
    return mix(static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
               static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&here)));
}

} // namespace placekey

#endif
