#include "filter/address_scope.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/named_row.h"

namespace proxysort {
namespace {

struct ScopeCase : NamedRow {
  int a, b, c, d;
  AddressScope scope;
};

class AddressScopeTest : public ::testing::TestWithParam<ScopeCase> {};

TEST_P(AddressScopeTest, ReadsTheRegistry) {
  const ScopeCase& row = GetParam();
  const std::uint32_t address = static_cast<std::uint32_t>(row.a) << 24 |
                                static_cast<std::uint32_t>(row.b) << 16 |
                                static_cast<std::uint32_t>(row.c) << 8 |
                                static_cast<std::uint32_t>(row.d);
  EXPECT_EQ(scopeOf(address), row.scope);
}

constexpr AddressScope P = AddressScope::kPublic;
constexpr AddressScope V = AddressScope::kPrivate;
constexpr AddressScope N = AddressScope::kNowhere;

// Each range at both its edges, and the addresses just outside them.
INSTANTIATE_TEST_SUITE_P(
    Ranges, AddressScopeTest,
    ::testing::Values(ScopeCase{{"ThisNetworkFirst"}, 0, 0, 0, 0, N},
                      ScopeCase{{"ThisNetworkLast"}, 0, 255, 255, 255, N},
                      ScopeCase{{"AfterThisNetwork"}, 1, 0, 0, 0, P},
                      ScopeCase{{"BeforeTen"}, 9, 255, 255, 255, P},
                      ScopeCase{{"TenFirst"}, 10, 0, 0, 0, V},
                      ScopeCase{{"TenLast"}, 10, 255, 255, 255, V},
                      ScopeCase{{"AfterTen"}, 11, 0, 0, 0, P},
                      ScopeCase{{"BeforeShared"}, 100, 63, 255, 255, P},
                      ScopeCase{{"SharedFirst"}, 100, 64, 0, 0, V},
                      ScopeCase{{"SharedLast"}, 100, 127, 255, 255, V},
                      ScopeCase{{"AfterShared"}, 100, 128, 0, 0, P},
                      ScopeCase{{"BeforeLoopback"}, 126, 255, 255, 255, P},
                      ScopeCase{{"LoopbackFirst"}, 127, 0, 0, 0, V},
                      ScopeCase{{"LoopbackLast"}, 127, 255, 255, 255, V},
                      ScopeCase{{"AfterLoopback"}, 128, 0, 0, 0, P},
                      ScopeCase{{"BeforeLinkLocal"}, 169, 253, 255, 255, P},
                      ScopeCase{{"LinkLocalFirst"}, 169, 254, 0, 0, V},
                      ScopeCase{{"LinkLocalLast"}, 169, 254, 255, 255, V},
                      ScopeCase{{"AfterLinkLocal"}, 169, 255, 0, 0, P},
                      ScopeCase{{"Before172"}, 172, 15, 255, 255, P},
                      ScopeCase{{"Private172First"}, 172, 16, 0, 0, V},
                      ScopeCase{{"Private172Last"}, 172, 31, 255, 255, V},
                      ScopeCase{{"After172"}, 172, 32, 0, 0, P},
                      ScopeCase{{"BeforeProtocols"}, 191, 255, 255, 255, P},
                      ScopeCase{{"ProtocolsFirst"}, 192, 0, 0, 0, V},
                      ScopeCase{{"ProtocolsLast"}, 192, 0, 0, 255, V},
                      ScopeCase{{"AfterProtocols"}, 192, 0, 1, 0, P},
                      ScopeCase{{"BeforeTestNet1"}, 192, 0, 1, 255, P},
                      ScopeCase{{"TestNet1First"}, 192, 0, 2, 0, V},
                      ScopeCase{{"TestNet1Last"}, 192, 0, 2, 255, V},
                      ScopeCase{{"AfterTestNet1"}, 192, 0, 3, 0, P},
                      ScopeCase{{"BeforeSixToFour"}, 192, 88, 98, 255, P},
                      ScopeCase{{"SixToFourFirst"}, 192, 88, 99, 0, V},
                      ScopeCase{{"SixToFourLast"}, 192, 88, 99, 255, V},
                      ScopeCase{{"AfterSixToFour"}, 192, 88, 100, 0, P},
                      ScopeCase{{"Before192168"}, 192, 167, 255, 255, P},
                      ScopeCase{{"Private192168First"}, 192, 168, 0, 0, V},
                      ScopeCase{{"Private192168Last"}, 192, 168, 255, 255, V},
                      ScopeCase{{"After192168"}, 192, 169, 0, 0, P},
                      ScopeCase{{"BeforeBenchmarking"}, 198, 17, 255, 255, P},
                      ScopeCase{{"BenchmarkingFirst"}, 198, 18, 0, 0, V},
                      ScopeCase{{"BenchmarkingLast"}, 198, 19, 255, 255, V},
                      ScopeCase{{"AfterBenchmarking"}, 198, 20, 0, 0, P},
                      ScopeCase{{"BeforeTestNet2"}, 198, 51, 99, 255, P},
                      ScopeCase{{"TestNet2First"}, 198, 51, 100, 0, V},
                      ScopeCase{{"TestNet2Last"}, 198, 51, 100, 255, V},
                      ScopeCase{{"AfterTestNet2"}, 198, 51, 101, 0, P},
                      ScopeCase{{"BeforeTestNet3"}, 203, 0, 112, 255, P},
                      ScopeCase{{"TestNet3First"}, 203, 0, 113, 0, V},
                      ScopeCase{{"TestNet3Last"}, 203, 0, 113, 255, V},
                      ScopeCase{{"AfterTestNet3"}, 203, 0, 114, 0, P},
                      ScopeCase{{"BeforeMulticast"}, 223, 255, 255, 255, P},
                      ScopeCase{{"MulticastFirst"}, 224, 0, 0, 0, N},
                      ScopeCase{{"MulticastLast"}, 239, 255, 255, 255, N},
                      ScopeCase{{"ReservedFirst"}, 240, 0, 0, 0, N},
                      ScopeCase{{"Broadcast"}, 255, 255, 255, 255, N}),
    RowName());

}  // namespace
}  // namespace proxysort
