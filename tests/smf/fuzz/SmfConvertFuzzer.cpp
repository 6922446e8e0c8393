// libFuzzer target for the converter (built and run by scripts/fuzz-smf, under ASan and UBSan).
// Any input may be refused, but never read or write outside a buffer; an accepted one must
// give exactly what the plain linear-search merge gives.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "smf/LinearMerge.h"
#include "smf/SmfConverter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vantrel::CSmfConverter converter;
  // A copy on the heap of exactly the input's size, so that ASan sees every read past its end.
  const std::vector<std::uint8_t> input(data, data + size);
  if (!converter.Convert(input)) {
    const vantrel::SmfError error = converter.Error();
    if (!converter.Output().empty() || (error != vantrel::kSmfMalformed && error != vantrel::kSmfNotFormat1)) {
      std::fprintf(stderr, "refused with error %d and %zu output bytes\n", error, converter.Output().size());
      std::abort();
    }
    return 0;
  }
  const auto output = converter.Output();
  if (std::vector<std::uint8_t>(output.begin(), output.end()) != vantrel::test::MergeByLinearSearch(input)) {
    std::fprintf(stderr, "the output differs from the linear-search merge\n");
    std::abort();
  }
  return 0;
}
