// Compiled once per SIMD target by Highway's foreach_target; the last pass (HWY_ONCE) adds the
// dispatch. The scalar baseline is built too, so that a processor without SSE4, AVX2 or AVX-512
// still runs, and so that the tests can hold every target against the plain loops.
#define HWY_COMPILE_ALL_ATTAINABLE
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "sim/BrainKernels.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#ifndef SIM_BRAIN_KERNELS_SHARED
#define SIM_BRAIN_KERNELS_SHARED

#include <algorithm>
#include <array>
#include <cstring>

#include "sim/BrainKernels.h"
#include "sim/Random.h"
#include "sim/World.h"

namespace sim::kernels::shared {

// Which bytes of a brain are connection codes and which are connection targets (a neuron is its
// value, then target and code of four connections). Padded so that a whole vector past the last
// byte reads zeros.
struct Layout {
    alignas(64) std::array<std::uint8_t, kBrainBytes + 64> isCode{};
    alignas(64) std::array<std::uint8_t, kBrainBytes + 64> isTarget{};
    Layout() {
        for (int p = 0; p < kBrainBytes; ++p) {
            const int at = p % kNeuronBytes;
            if (at != 0) (at % 2 == 0 ? isCode : isTarget)[static_cast<std::size_t>(p)] = 0xFF;
        }
    }
};
inline const Layout kLayout;

// Runs the connections whose bits are set, in byte order: bit p stands for the code byte p.
inline void RunActive(std::uint8_t* brain, const std::uint64_t* bits, int words) {
    int neuron = -1;
    int c = 0;
    for (int w = 0; w < words; ++w) {
        for (std::uint64_t word = bits[w]; word != 0; word &= word - 1) {
            const int p = w * 64 + __builtin_ctzll(word);
            const int n = p / kNeuronBytes;
            // The neuron's own value is read once, before its first connection runs.
            if (n != neuron) {
                neuron = n;
                c = brain[n * kNeuronBytes];
            }
            std::uint8_t& target = brain[brain[p - 1] * kNeuronBytes];
            target = kernels::Connect(c, target, brain[p]);
        }
    }
}

constexpr std::uint64_t kMix1 = 0xBF58476D1CE4E5B9ULL;
constexpr std::uint64_t kMix2 = 0x94D049BB133111EBULL;

}  // namespace sim::kernels::shared

#endif  // SIM_BRAIN_KERNELS_SHARED

HWY_BEFORE_NAMESPACE();
namespace sim::kernels {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET == HWY_SCALAR
// One lane cannot hold the bit masks and byte narrowing below; this target keeps the plain loops.
int WiringDifferenceImpl(const std::uint8_t* a, const std::uint8_t* b) {
    int n = 0;
    for (int p = 0; p < kBrainBytes; ++p) {
        const int at = p % kNeuronBytes;
        if (at == 0) continue;
        const int code = at % 2 == 0 ? p : p + 1;
        if (((a[code] | b[code]) & 15) != 0 && a[p] != b[p]) ++n;
    }
    return n;
}

void RecombineImpl(std::uint64_t& state, const std::uint8_t* parent, const std::uint8_t* mate, std::uint8_t* child) {
    Random random(state);
    for (int p = 0; p < kBrainBytes; ++p) {
        const int r8 = random.BelowPowerOfTwo(3);
        std::uint8_t x = (r8 & 2) ? parent[kBrainBytes + p] : parent[p];
        std::uint8_t y = (r8 & 1) ? mate[kBrainBytes + p] : mate[p];
        if (r8 > 3) std::swap(x, y);
        child[p] = x;
        child[kBrainBytes + p] = y;
    }
    state = random.State();
}

void FindConnectionsImpl(const std::uint8_t* brain, std::uint64_t* bits) {
    std::fill(bits, bits + kBrainBytes / 64, 0);
    for (int p = 0; p < kBrainBytes; ++p)
        if (shared::kLayout.isCode[static_cast<std::size_t>(p)] && (brain[p] & 15) != 0)
            bits[p / 64] |= std::uint64_t{1} << (p % 64);
}
#else

// A connection counts when it is on in either brain: its target differs, its code differs. The
// code of target byte p is byte p + 1, so a second load one byte further lines the codes up with
// the targets (it reads the first byte of the secondary brain, which is masked off).
int WiringDifferenceImpl(const std::uint8_t* a, const std::uint8_t* b) {
    const hn::ScalableTag<std::uint8_t> d;
    const std::size_t lanes = hn::Lanes(d);
    const auto operatorBits = hn::Set(d, 15);
    const auto zero = hn::Zero(d);
    std::size_t count = 0;
    for (std::size_t p = 0; p < kBrainBytes; p += lanes) {
        const auto va = hn::LoadU(d, a + p);
        const auto vb = hn::LoadU(d, b + p);
        const auto onHere = hn::Ne(hn::And(hn::Or(va, vb), operatorBits), zero);
        const auto onNext =
            hn::Ne(hn::And(hn::Or(hn::LoadU(d, a + p + 1), hn::LoadU(d, b + p + 1)), operatorBits), zero);
        const auto isCode = hn::MaskFromVec(hn::Load(d, shared::kLayout.isCode.data() + p));
        const auto isTarget = hn::MaskFromVec(hn::Load(d, shared::kLayout.isTarget.data() + p));
        const auto counted = hn::Or(hn::And(isCode, onHere), hn::And(isTarget, onNext));
        count += hn::CountTrue(d, hn::And(counted, hn::Ne(va, vb)));
    }
    return static_cast<int>(count);
}

// The low 64 bits of x * m in every lane, from 32-bit products where there is no 64-bit multiply.
template <class D64>
hn::Vec<D64> MulLow(D64 d64, hn::Vec<D64> x, std::uint64_t m) {
#if HWY_TARGET == HWY_AVX3 || HWY_TARGET == HWY_AVX3_DL
    return x * hn::Set(d64, m);
#else
    const hn::Repartition<std::uint32_t, D64> d32;
    const auto low = hn::Set(d32, static_cast<std::uint32_t>(m));
    const auto high = hn::Set(d32, static_cast<std::uint32_t>(m >> 32));
    const auto xLow = hn::BitCast(d32, x);
    const auto xHigh = hn::BitCast(d32, hn::ShiftRight<32>(x));
    const auto cross = hn::Add(hn::MulEven(xHigh, low), hn::MulEven(xLow, high));
    return hn::Add(hn::MulEven(xLow, low), hn::ShiftLeft<32>(cross));
#endif
}

// The generator is a counter: draw k (from 1) mixes state + k x gamma, so many draws are made
// side by side. The top three bits of a draw are those of the second product, since the last
// xor-shift leaves them alone.
void RecombineImpl(std::uint64_t& state, const std::uint8_t* parent, const std::uint8_t* mate, std::uint8_t* child) {
    const hn::ScalableTag<std::uint64_t> d64;
    const hn::Rebind<std::uint8_t, decltype(d64)> d8Narrow;
    const std::size_t lanes64 = hn::Lanes(d64);
    alignas(64) std::array<std::uint8_t, kBrainBytes> draws;
    const auto steps = MulLow(d64, hn::Iota(d64, 1), Random::kGamma);
    for (std::size_t p = 0; p < kBrainBytes; p += lanes64) {
        auto z = hn::Add(hn::Set(d64, state + p * Random::kGamma), steps);
        z = MulLow(d64, hn::Xor(z, hn::ShiftRight<30>(z)), shared::kMix1);
        z = MulLow(d64, hn::Xor(z, hn::ShiftRight<27>(z)), shared::kMix2);
        hn::StoreU(hn::TruncateTo(d8Narrow, hn::ShiftRight<61>(z)), d8Narrow, draws.data() + p);
    }
    state += std::uint64_t{kBrainBytes} * Random::kGamma;

    const hn::ScalableTag<std::uint8_t> d;
    const auto fromSecondary = hn::Set(d, 2);
    const auto mateSecondary = hn::Set(d, 1);
    const auto swapped = hn::Set(d, 4);
    for (std::size_t p = 0; p < kBrainBytes; p += hn::Lanes(d)) {
        const auto r8 = hn::Load(d, draws.data() + p);
        const auto x = hn::IfThenElse(hn::TestBit(r8, fromSecondary), hn::LoadU(d, parent + kBrainBytes + p),
                                      hn::LoadU(d, parent + p));
        const auto y = hn::IfThenElse(hn::TestBit(r8, mateSecondary), hn::LoadU(d, mate + kBrainBytes + p),
                                      hn::LoadU(d, mate + p));
        const auto swap = hn::TestBit(r8, swapped);
        hn::StoreU(hn::IfThenElse(swap, y, x), d, child + p);
        hn::StoreU(hn::IfThenElse(swap, x, y), d, child + kBrainBytes + p);
    }
}

// Codes do not change during a pass (only neuron values do), so the connections that are on are
// found first, a vector at a time, and then run in order.
void FindConnectionsImpl(const std::uint8_t* brain, std::uint64_t* bits) {
    const hn::ScalableTag<std::uint8_t> d;
    const std::size_t lanes = hn::Lanes(d);
    const auto operatorBits = hn::Set(d, 15);
    const auto zero = hn::Zero(d);
    alignas(8) std::array<std::uint8_t, kBrainBytes / 8 + 8> bitBytes;
    for (std::size_t p = 0; p < kBrainBytes; p += lanes) {
        const auto on = hn::Ne(hn::And(hn::LoadU(d, brain + p), operatorBits), zero);
        const auto isCode = hn::MaskFromVec(hn::Load(d, shared::kLayout.isCode.data() + p));
        hn::StoreMaskBits(d, hn::And(on, isCode), bitBytes.data() + p / 8);
    }
    std::memcpy(bits, bitBytes.data(), kBrainBytes / 8);
}
#endif

}  // namespace HWY_NAMESPACE
}  // namespace sim::kernels
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace sim::kernels {

HWY_EXPORT(WiringDifferenceImpl);
HWY_EXPORT(RecombineImpl);
HWY_EXPORT(FindConnectionsImpl);

int WiringDifference(const std::uint8_t* a, const std::uint8_t* b) {
    return HWY_DYNAMIC_DISPATCH(WiringDifferenceImpl)(a, b);
}

std::uint8_t BrainDifference(const std::uint8_t* a, const std::uint8_t* b) {
    return static_cast<std::uint8_t>(std::min(WiringDifference(a, b) + OutputDifferences(a, b), 255));
}

void Recombine(std::uint64_t& randomState, const std::uint8_t* parent, const std::uint8_t* mate,
               std::uint8_t* child) {
    HWY_DYNAMIC_DISPATCH(RecombineImpl)(randomState, parent, mate, child);
}

static_assert(kConnectionWords * 64 == kBrainBytes);

void FindConnections(const std::uint8_t* brain, std::uint64_t* bits) {
    HWY_DYNAMIC_DISPATCH(FindConnectionsImpl)(brain, bits);
}

void RunConnections(std::uint8_t* brain, const std::uint64_t* bits) {
    shared::RunActive(brain, bits, kConnectionWords);
}

void FindConnections(const std::uint8_t* brain, ActiveConnections& active) {
    FindConnections(brain, active.bits.data());
    int listed = 0;
    int neuron = -1;
    for (int w = 0; w < kConnectionWords && listed >= 0; ++w) {
        for (std::uint64_t word = active.bits[static_cast<std::size_t>(w)]; word != 0; word &= word - 1) {
            if (listed == kListedConnections) {
                listed = -1;
                break;
            }
            const int p = w * 64 + __builtin_ctzll(word);
            const int n = p / kNeuronBytes;
            active.list[static_cast<std::size_t>(listed++)] = static_cast<std::uint16_t>(p | (n != neuron ? kFirstOfNeuron : 0));
            neuron = n;
        }
    }
    active.listed = listed;
}

void RunConnections(std::uint8_t* brain, const ActiveConnections& active) {
    if (active.listed < 0) {
        RunConnections(brain, active.bits.data());
        return;
    }
    int c = 0;
    for (int k = 0; k < active.listed; ++k) {
        const int entry = active.list[static_cast<std::size_t>(k)];
        const int p = entry & ~kFirstOfNeuron;
        // The neuron's own value, read before its first connection runs: a choice, not a branch.
        const int own = brain[p / kNeuronBytes * kNeuronBytes];
        c = (entry & kFirstOfNeuron) != 0 ? own : c;
        std::uint8_t& target = brain[brain[p - 1] * kNeuronBytes];
        target = Connect(c, target, brain[p]);
    }
}

void EvaluateBrain(std::uint8_t* brain) {
    std::array<std::uint64_t, kConnectionWords> bits;
    FindConnections(brain, bits.data());
    RunConnections(brain, bits.data());
}

#ifdef HWY_COMPILE_ONLY_STATIC
// One target chosen when compiling (WebAssembly's SIMD in the browser build), without Highway's
// library: there is nothing to choose from at run time.
std::vector<std::int64_t> Targets() { return {HWY_STATIC_TARGET}; }

void Use(std::int64_t) {}
#else
std::vector<std::int64_t> Targets() { return hwy::SupportedAndGeneratedTargets(); }

void Use(std::int64_t target) { hwy::SetSupportedTargetsForTest(target); }
#endif

std::string TargetName(std::int64_t target) { return hwy::TargetName(target); }

}  // namespace sim::kernels
#endif  // HWY_ONCE
