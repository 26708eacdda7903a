/*
 * Checks a single connection's rule and a whole brain pass against worked values. Each connection
 * code packs an operator in its low four bits and a filter in its high four. The operator combines
 * the source neuron's value c with the target's current value f. The filter then reshapes that
 * result or, for the keeping filters, leaves f alone. The table tests run ApplyOperator,
 * ApplyFilter and ApplyConnection on the same cases, so the whole connection is checked against
 * its parts. The Evaluate fixture wires connections into the primary brain through a BrainView and
 * expects EvaluateBrain to run neurons in ascending order, so a signal reaches higher neurons in
 * the same pass and lower ones only on the next.
 */
#include <gtest/gtest.h>

#include <string>

#include "sim/Brain.h"
#include "sim/World.h"

namespace {

// Operator numbers 0 to 15, in the order OperatorName labels them; Off (0) leaves the target as it
// was, whatever the filter.
enum Op {
    Off = 0, OverWrt, Add, ModAdd, SelectMax, Sub, ModSub, SelectMin,
    Equal, NotEqual, Less, Greater, And, Or, Xor, Media
};
// Filter numbers 0 to 15, placed in the high nibble of a connection code by Code.
enum Flt {
    None = 0, Negativ, Digital, Gate000, Gate254, Gate255, AmpX15, AmpX2,
    AmpX4, AmpX8, ZeroOnly, Lvr15, Lover2, Lover4, Lover8, Only255
};

// Code(Add, Negativ) is 2 + 16 × 1 = 18; the starter brain's 193 is 1 + 16 × 12, OverWrt with
// Lover2.
constexpr int Code(int op, int filter = None) { return op + 16 * filter; }

struct OperatorCase {
    int op, c, f, result;
};

// c is the connection's own neuron, f its target's current value.
const OperatorCase kOperatorCases[] = {
    {OverWrt, 200, 100, 200},  {OverWrt, 0, 99, 0},
    {Add, 200, 100, 255},      {Add, 100, 55, 155},     {Add, 0, 0, 0},
    {ModAdd, 200, 100, 45},    {ModAdd, 128, 128, 1},   {ModAdd, 100, 155, 255}, {ModAdd, 255, 255, 255},
    {SelectMax, 200, 100, 200}, {SelectMax, 3, 250, 250},
    {Sub, 200, 100, 0},        {Sub, 100, 200, 100},    {Sub, 7, 7, 0},
    {ModSub, 200, 100, 155},   {ModSub, 1, 0, 254},     {ModSub, 100, 200, 100}, {ModSub, 255, 0, 0},
    {SelectMin, 200, 100, 100}, {SelectMin, 3, 250, 3},
    {Equal, 9, 9, 255},        {Equal, 9, 8, 0},
    {NotEqual, 9, 9, 0},       {NotEqual, 9, 8, 255},
    {Less, 8, 9, 255},         {Less, 9, 9, 0},         {Less, 10, 9, 0},
    {Greater, 10, 9, 255},     {Greater, 9, 9, 0},      {Greater, 8, 9, 0},
    {And, 1, 1, 255},          {And, 0, 1, 0},          {And, 1, 0, 0},
    {Or, 0, 0, 0},             {Or, 0, 7, 255},         {Or, 7, 0, 255},
    {Xor, 0, 0, 0},            {Xor, 0, 7, 255},        {Xor, 7, 0, 255},        {Xor, 7, 7, 0},
    {Media, 200, 100, 150},    {Media, 255, 254, 254},  {Media, 1, 0, 0},
};

// Reading the table: Add saturates at 255, and Sub takes c from f and stops at 0. ModAdd subtracts
// 255 once on overflow (128 + 128 gives 1), and ModSub adds 255 on underflow (0 − 1 gives 254).
// Comparisons and logic give 255 or 0, and Media floors the mean (255 and 254 give 254).
TEST(Operators, EachOperatorOnItsCases) {
    for (const OperatorCase& k : kOperatorCases) {
        EXPECT_EQ(sim::ApplyOperator(k.op, k.c, k.f), k.result)
            << sim::OperatorName(k.op) << " c=" << k.c << " f=" << k.f;
        // Through a whole connection with no filter the result is the same.
        EXPECT_EQ(sim::ApplyConnection(k.c, k.f, Code(k.op)), k.result)
            << sim::OperatorName(k.op) << " c=" << k.c << " f=" << k.f;
    }
}

struct FilterCase {
    int filter, a, f, result;
};

// a is the operator's result, f the target's current value.
const FilterCase kFilterCases[] = {
    {None, 77, 5, 77},
    {Negativ, 0, 5, 255},     {Negativ, 200, 5, 55},
    {Digital, 127, 5, 0},     {Digital, 128, 5, 255},
    {Gate000, 0, 5, 0},       {Gate000, 1, 5, 255},
    {Gate254, 253, 5, 0},     {Gate254, 254, 5, 254},  {Gate254, 255, 5, 255},
    {Gate255, 254, 5, 0},     {Gate255, 255, 5, 255},
    {AmpX15, 171, 5, 255},    {AmpX15, 3, 5, 4},       {AmpX15, 1, 5, 2},  {AmpX15, 5, 5, 8},  {AmpX15, 170, 5, 255},
    {AmpX15, 100, 5, 150},
    {AmpX2, 127, 5, 254},     {AmpX2, 128, 5, 255},
    {AmpX4, 63, 5, 252},      {AmpX4, 64, 5, 255},
    {AmpX8, 31, 5, 248},      {AmpX8, 32, 5, 255},     {AmpX8, 255, 5, 255},
    {ZeroOnly, 0, 5, 0},      {ZeroOnly, 5, 9, 9},
    {Lvr15, 3, 5, 2},         {Lvr15, 255, 5, 170},    {Lvr15, 1, 5, 1},   {Lvr15, 9, 5, 6},   {Lvr15, 4, 5, 3},
    {Lover2, 255, 5, 127},    {Lover2, 1, 5, 0},
    {Lover4, 255, 5, 63},     {Lover4, 3, 5, 0},
    {Lover8, 255, 5, 31},     {Lover8, 7, 5, 0},
    {Only255, 255, 5, 255},   {Only255, 254, 9, 9},
};

// In the table, AmpX15 rounds halves to the even neighbour (1.5 to 2, 4.5 to 4, 7.5 to 8) and
// saturates from 171 on. Lvr15 rounds to nearest (4 / 1.5 = 2.67 gives 3), and the lover filters
// floor. ZeroOnly and Only255 write only a 0 or a 255 and otherwise keep f.
TEST(Filters, EachFilterOnItsCases) {
    for (const FilterCase& k : kFilterCases) {
        EXPECT_EQ(sim::ApplyFilter(k.filter, k.a, k.f), k.result)
            << sim::FilterName(k.filter) << " a=" << k.a << " f=" << k.f;
        // "OverWrt" hands the filter a = c.
        EXPECT_EQ(sim::ApplyConnection(k.a, k.f, Code(OverWrt, k.filter)), k.result)
            << sim::FilterName(k.filter) << " a=" << k.a << " f=" << k.f;
    }
}

// Negativ or the amplifiers would turn 200 or 37 into something else, so getting 37 back under all
// sixteen filters shows that no filter acts on an off connection.
TEST(Connections, AnOffConnectionKeepsTheTargetWhateverItsFilter) {
    for (int filter = 0; filter < 16; ++filter) {
        EXPECT_EQ(sim::ApplyConnection(200, 37, Code(Off, filter)), 37) << sim::FilterName(filter);
        EXPECT_EQ(sim::ApplyConnection(0, 0, Code(Off, filter)), 0) << sim::FilterName(filter);
    }
}

TEST(Connections, FilterAppliesToTheOperatorResult) {
    // Add gives 150, then Negativ: 105.
    EXPECT_EQ(sim::ApplyConnection(100, 50, Code(Add, Negativ)), 105);
    // Select< gives 3, then "0 Only ": not zero, so the target keeps 50.
    EXPECT_EQ(sim::ApplyConnection(3, 50, Code(SelectMin, ZeroOnly)), 50);
    // Sub gives 0, then "0 Only ": the zero is written.
    EXPECT_EQ(sim::ApplyConnection(90, 50, Code(Sub, ZeroOnly)), 0);
    // ModSub 0 - 1 gives 254, then Gate255: 0.
    EXPECT_EQ(sim::ApplyConnection(1, 0, Code(ModSub, Gate255)), 0);
    // The starter brain's codes: 17, 161, 193, 225.
    EXPECT_EQ(sim::ApplyConnection(40, 9, 17), 215);
    EXPECT_EQ(sim::ApplyConnection(0, 9, 161), 0);
    EXPECT_EQ(sim::ApplyConnection(40, 9, 161), 9);
    // 193 is OverWrt with Lover2, so 31 / 2 floors to 15; 225 below is OverWrt with Lover8, 255 /
    // 8 = 31.
    EXPECT_EQ(sim::ApplyConnection(31, 9, 193), 15);
    EXPECT_EQ(sim::ApplyConnection(255, 9, 225), 31);
}

// The labels are fixed seven-character fields, so the joined strings below pin down every padding
// space as well as the text.
TEST(Names, OperatorAndFilterNamesAreSevenCharactersEach) {
    EXPECT_EQ(sim::OperatorName(0), "OFF    ");
    EXPECT_EQ(sim::OperatorName(1), "OverWrt");
    EXPECT_EQ(sim::OperatorName(8), "=Dest? ");
    EXPECT_EQ(sim::OperatorName(15), "Media  ");
    EXPECT_EQ(sim::FilterName(0), "---    ");
    EXPECT_EQ(sim::FilterName(6), "AmpX1.5");
    EXPECT_EQ(sim::FilterName(10), "0 Only ");
    EXPECT_EQ(sim::FilterName(15), "255only");
    std::string operators, filters;
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(sim::OperatorName(i).size(), 7u);
        EXPECT_EQ(sim::FilterName(i).size(), 7u);
        operators += sim::OperatorName(i);
        filters += sim::FilterName(i);
    }
    EXPECT_EQ(operators,
              "OFF    OverWrtAdd    ModAdd Select>Sub    ModSub Select<=Dest? <>Dest?<Dest? >Dest? AND<>0 OR<>0  "
              "XOR<>0 Media  ");
    EXPECT_EQ(filters,
              "---    NegativDigitalGate000Gate254Gate255AmpX1.5Amp X2 Amp X4 Amp X8 0 Only lvr/1.5lover/2lover/4lover/"
              "8255only");
}

// record is declared before brain so that brain's initializer runs on a constructed record; the
// member initializers follow declaration order.
class Evaluate : public ::testing::Test {
protected:
    sim::BrainRecord record;
    sim::BrainView brain = record.PrimaryView();

    // Sets one of the neuron's four (target, code) pairs; the neuron's own value is set apart
    // through brain.Value.
    void Wire(int neuron, int connection, int target, int code) {
        brain.Target(neuron, connection) = static_cast<std::uint8_t>(target);
        brain.Code(neuron, connection) = static_cast<std::uint8_t>(code);
    }
    void Run() { sim::EvaluateBrain(record.Primary()); }
};

TEST_F(Evaluate, ABrainWithEveryConnectionOffIsUnchanged) {
    // Masking with 0xF0 clears every code's low nibble, so all connections carry operator Off
    // while values, targets and filters stay varied.
    for (int p = 0; p < sim::kBrainBytes; ++p) record.bytes[p] = static_cast<std::uint8_t>((p * 37 + 11) & 0xF0);
    const sim::BrainRecord before = record;
    Run();
    EXPECT_EQ(record.bytes, before.bytes);
}

// If c were read again after each connection, the second Add would give 10 + 10 = 20 rather than
// 15.
TEST_F(Evaluate, OwnValueIsReadOnceBeforeTheConnectionsRun) {
    brain.Value(10) = 5;
    Wire(10, 0, 10, Code(Add));  // 5 + 5 = 10
    Wire(10, 1, 10, Code(Add));  // c is still 5: 5 + 10 = 15
    Run();
    EXPECT_EQ(brain.Value(10), 15);
}

TEST_F(Evaluate, FourSelfOverwritesLeaveTheValue) {
    brain.Value(33) = 123;
    for (int k = 0; k < 4; ++k) Wire(33, k, 33, Code(OverWrt));
    Run();
    EXPECT_EQ(brain.Value(33), 123);
}

TEST_F(Evaluate, SignalsTravelUpInOnePassAndDownOnlyNextPass) {
    // Upwards: 5 -> 6 -> 200 all in one pass.
    brain.Value(5) = 42;
    Wire(5, 0, 6, Code(OverWrt));
    Wire(6, 0, 200, Code(OverWrt));
    // Downwards: 120 -> 110 -> 100. In the first pass 110 hands on its old value before 120 writes it.
    brain.Value(120) = 9;
    brain.Value(110) = 3;
    Wire(120, 0, 110, Code(OverWrt));
    Wire(110, 0, 100, Code(OverWrt));
    Run();
    EXPECT_EQ(brain.Value(200), 42);
    EXPECT_EQ(brain.Value(110), 9);
    EXPECT_EQ(brain.Value(100), 3);
    // The second pass hands neuron 100 the 9 that neuron 110 received in the first.
    Run();
    EXPECT_EQ(brain.Value(100), 9);
}

// Neuron 1's two connections run before neuron 2's and neuron 3's, so one target sees writes in
// neuron order and then in connection order within a neuron.
TEST_F(Evaluate, ConnectionsIntoOneTargetApplyInOrder) {
    brain.Value(50) = 100;
    brain.Value(1) = 10;
    Wire(1, 0, 50, Code(OverWrt));  // 10
    Wire(1, 1, 50, Code(Add));      // 10 + 10 = 20
    brain.Value(2) = 30;
    Wire(2, 3, 50, Code(Sub));      // 20 - 30 -> 0
    brain.Value(3) = 4;
    Wire(3, 0, 50, Code(ModSub));   // 0 - 4 + 255 = 251
    Run();
    EXPECT_EQ(brain.Value(50), 251);
}

// Neuron 62 gets its 40 after the wiring but before the run. ZeroOnly with c = 0 still overwrites
// it, while neuron 7's nonzero 5 leaves 60 and 61 alone.
TEST_F(Evaluate, KeepingFiltersLeaveTheTargetAlone) {
    brain.Value(60) = 77;
    brain.Value(61) = 88;
    brain.Value(7) = 5;
    Wire(7, 0, 60, Code(OverWrt, ZeroOnly));
    Wire(7, 1, 61, Code(OverWrt, Only255));
    brain.Value(8) = 0;
    Wire(8, 2, 62, Code(OverWrt, ZeroOnly));
    brain.Value(62) = 40;
    Run();
    EXPECT_EQ(brain.Value(60), 77);
    EXPECT_EQ(brain.Value(61), 88);
    EXPECT_EQ(brain.Value(62), 0);
}

TEST_F(Evaluate, OnlyValuesChangeAndOnlyThePrimaryBrainIsTouched) {
    // p * 7 wraps within a byte, so values, targets and the secondary brain all start out varied
    // before the codes are replaced.
    for (int p = 0; p < sim::kRecordBytes; ++p) record.bytes[p] = static_cast<std::uint8_t>(p * 7);
    // Make every connection active: all codes get operator "Media  " with a random-ish filter.
    for (int n = 0; n < sim::kNeurons; ++n)
        for (int k = 0; k < 4; ++k) brain.Code(n, k) = static_cast<std::uint8_t>(Code(Media, (n + k) % 16));
    const sim::BrainRecord before = record;
    Run();
    for (int n = 0; n < sim::kNeurons; ++n)
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(brain.Target(n, k), before.bytes[n * 9 + 1 + 2 * k]);
            EXPECT_EQ(brain.Code(n, k), before.bytes[n * 9 + 2 + 2 * k]);
        }
    // Bytes from kBrainBytes on form the secondary brain; EvaluateBrain gets only the primary
    // pointer, and none of these bytes may change.
    for (int p = sim::kBrainBytes; p < sim::kRecordBytes; ++p) ASSERT_EQ(record.bytes[p], before.bytes[p]) << p;
}

}  // namespace
