// The programs whose set-up choices the tests drive: each one's name and its own Variant, from
// its folder. DxObjects and Keyboard are made from one as the program makes them from its
// variant.
#pragma once

#include "common/setup/variant.h"
#include "programs/cubewalk/cubewalk.h"
#include "programs/flattri/flattri.h"
#include "programs/litscene/litscene.h"
#include "programs/spintri/spintri.h"
#include "programs/tigerroom/tigerroom.h"
#include "programs/tigerview/tigerview.h"
#include "programs/walkwin/walkwin.h"

namespace setuptest {

struct Deliverable {
    const char* name;
    const setup::Variant* variant;

    operator const setup::Variant&() const { return *variant; }
    bool operator==(const Deliverable& other) const { return variant == other.variant; }

    static const Deliverable flattri, litscene, spintri, walkwin, cubewalk, tigerroom, tigerview;
};

inline constexpr Deliverable Deliverable::flattri{"flattri", &::flattri::setupvariant};
inline constexpr Deliverable Deliverable::litscene{"litscene", &::litscene::setupvariant};
inline constexpr Deliverable Deliverable::spintri{"spintri", &::spintri::setupvariant};
inline constexpr Deliverable Deliverable::walkwin{"walkwin", &::walkwin::setupvariant};
inline constexpr Deliverable Deliverable::cubewalk{"cubewalk", &::cubewalk::setupvariant};
inline constexpr Deliverable Deliverable::tigerroom{"tigerroom", &::tigerroom::setupvariant};
inline constexpr Deliverable Deliverable::tigerview{"tigerview", &::tigerview::setupvariant};

} // namespace setuptest
