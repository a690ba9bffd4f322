#pragma once
// Deterministic lattice noise for the procedural pictures. Every function is a pure function of
// its arguments, so the same seed always gives the same picture.

#include <cstdint>

// A well-mixed 32-bit hash of a lattice point and a seed.
std::uint32_t latticehash(int x, int y, std::uint32_t seed);

// latticehash mapped to [0, 1).
float hashunit(int x, int y, std::uint32_t seed);

// Value noise: random values on the integer lattice joined by quintic interpolation; in [0, 1].
float valuenoise(float x, float y, std::uint32_t seed);

// Fractal sum of octaves of value noise, each twice the frequency and half the amplitude of the
// one before, normalised to [0, 1]. Octave i uses seed + i.
float fbm(float x, float y, int octaves, std::uint32_t seed);

// Nearest and second-nearest distances to jittered feature points, one per unit cell, and the
// cell of the nearest one. jitter 0 puts every point at its cell's centre, 1 anywhere in it.
struct CellSample {
    float nearest = 0;
    float second = 0;
    int cellX = 0;
    int cellY = 0;
};
CellSample cellnoise(float x, float y, float jitter, std::uint32_t seed);

// Hermite step from 0 at edge0 to 1 at edge1, clamped outside.
float smoothstep(float edge0, float edge1, float x);
