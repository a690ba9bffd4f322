/*
 * Converts depths to integers and tests spans of them against a depth buffer. The choices that
 * hold for a whole span are made outside the pixel loop: depthtestspanbody picks the element
 * width, testspanwith the comparison, and testspan whether to write. What comes back is the number
 * of pixels that passed, with a flag for each in live.
 */
#include "platform/raster/depth.h"

#include "platform/raster/spanloop.h"

#include <functional>

namespace raster {

double depthscale(int bits) {
    // A depth of 0 or fewer bits is treated as 16, and more than 32 as 32.
    if (bits < 1) bits = 16;
    if (bits > 32) bits = 32;
    // The largest value that fits: 65535 for 16 bits. The shift is done in 64 bits because
    // shifting a 32-bit value by 32 is undefined.
    return double((uint64_t(1) << bits) - 1);
}

uint32_t depthvalue(float z, int bits) {
    return depthfromz(z, depthscale(bits));
}

namespace {

struct Never {
    bool operator()(uint32_t, uint32_t) const { return false; }
};
struct Always {
    bool operator()(uint32_t, uint32_t) const { return true; }
};

// Written as selects rather than conditional stores so that the loops vectorise; every stored
// depth of the span is rewritten, unchanged where the test fails.
template <class Stored, class Pass>
RASTER_SPAN_STEP int testspan(Stored* stored, bool write, const uint32_t* z, uint8_t* live, int n,
                              Pass pass) {
    int passed = 0;
    if (write) {
        for (int i = 0; i < n; ++i) {
            const uint32_t old = stored[i];
            // The new depth is the left operand, so Less passes when the new value is smaller than
            // the stored one.
            const bool ok = pass(z[i], old);
            // live is overwritten with 0 or 1; what it held before plays no part in the test.
            live[i] = ok;
            passed += ok;
            // With 16-bit storage the cast keeps the low 16 bits, so z must already be scaled to
            // that range.
            stored[i] = Stored(ok ? z[i] : old);
        }
        return passed;
    }
    for (int i = 0; i < n; ++i) {
        const bool ok = pass(z[i], uint32_t(stored[i]));
        live[i] = ok;
        passed += ok;
    }
    return passed;
}

template <class Stored>
RASTER_SPAN_STEP int testspanwith(Stored* stored, Compare func, bool write, const uint32_t* z,
                                  uint8_t* live, int n) {
    // Each case passes its own functor type, giving testspan a separate loop with the comparison
    // built in.
    switch (func) {
    case Compare::Never:
        return testspan(stored, write, z, live, n, Never{});
    case Compare::Less:
        return testspan(stored, write, z, live, n, std::less<uint32_t>{});
    case Compare::Equal:
        return testspan(stored, write, z, live, n, std::equal_to<uint32_t>{});
    case Compare::LessEqual:
        return testspan(stored, write, z, live, n, std::less_equal<uint32_t>{});
    case Compare::Greater:
        return testspan(stored, write, z, live, n, std::greater<uint32_t>{});
    case Compare::NotEqual:
        return testspan(stored, write, z, live, n, std::not_equal_to<uint32_t>{});
    case Compare::GreaterEqual:
        return testspan(stored, write, z, live, n, std::greater_equal<uint32_t>{});
    // An unlisted comparison value passes every pixel.
    case Compare::Always:
    default:
        return testspan(stored, write, z, live, n, Always{});
    }
}

RASTER_SPAN_BODY int depthtestspanbody(uint8_t* row, bool is16, Compare func, bool write,
                                       const uint32_t* z, uint8_t* live, int n) {
    // Depth buffers come from surfaces allocated with their element alignment.
    if (is16) return testspanwith(reinterpret_cast<uint16_t*>(row), func, write, z, live, n);
    return testspanwith(reinterpret_cast<uint32_t*>(row), func, write, z, live, n);
}

} // namespace

// The parameter and argument lists given here have to stay in step with depthtestspanbody.
RASTER_SPAN_BUILDS(int, depthtestspan,
                   (uint8_t * row, bool is16, Compare func, bool write, const uint32_t* z,
                    uint8_t* live, int n),
                   (row, is16, func, write, z, live, n))

} // namespace raster
