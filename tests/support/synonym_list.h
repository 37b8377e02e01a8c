// A synonym list of a chosen size, for tests of lists too large for one
// ZooKeeper node.

#ifndef TESTS_SUPPORT_SYNONYM_LIST_H_
#define TESTS_SUPPORT_SYNONYM_LIST_H_

#include <cstddef>
#include <string>

namespace testsupport {

// Numbered rules ("multi word 0000042,syn0000042") up to about `bytes`
// bytes, then "sales report,salesreport", which thus lands in the last
// part of a split.
std::string numbered_synonym_list(size_t bytes);

}  // namespace testsupport

#endif  // TESTS_SUPPORT_SYNONYM_LIST_H_
