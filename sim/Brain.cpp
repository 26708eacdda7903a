/*
 * Runs one brain connection: the code's low four bits choose an operator on the source value c and
 * the target value f, and its high four bits a filter on the result. Display names for both come
 * from fixed tables.
 */
#include "sim/Brain.h"

#include <string_view>

#include "sim/BrainKernels.h"
#include "sim/World.h"

namespace sim {
namespace {

constexpr std::string_view kOperatorNames =
    "OFF    OverWrtAdd    ModAdd Select>Sub    ModSub Select<=Dest? <>Dest?<Dest? >Dest? AND<>0 OR<>0  XOR<>0 Media  ";
constexpr std::string_view kFilterNames =
    "---    NegativDigitalGate000Gate254Gate255AmpX1.5Amp X2 Amp X4 Amp X8 0 Only lvr/1.5lover/2lover/4lover/8255only";
// Sixteen names of seven characters each, so name i starts at 7 * i.
static_assert(kOperatorNames.size() == 112 && kFilterNames.size() == 112);

}  // namespace

// For example, code 0x72 with c = 100 and f = 50 gives operator 2, so 150, then filter 7 doubles
// it and caps it at 255.
std::uint8_t ApplyConnection(int c, int f, int code) {
    const int op = code & 15;
    if (op == 0) return static_cast<std::uint8_t>(f);
    const int a = ApplyOperator(op, c, f);
    const int flt = code >> 4;
    return flt != 0 ? ApplyFilter(flt, a, f) : static_cast<std::uint8_t>(a);
}

void EvaluateBrain(std::uint8_t* brain) { kernels::EvaluateBrain(brain); }

std::string OperatorName(int i) { return std::string(kOperatorNames.substr(static_cast<std::size_t>(i) * 7, 7)); }
std::string FilterName(int i) { return std::string(kFilterNames.substr(static_cast<std::size_t>(i) * 7, 7)); }

}  // namespace sim
