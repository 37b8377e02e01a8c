// How much SolrCloud can keep in one file of its configuration or one
// managed resource: ZooKeeper holds each in one node, of bounded size.

#ifndef SRC_BASE_ZOOKEEPER_LIMIT_H_
#define SRC_BASE_ZOOKEEPER_LIMIT_H_

#include <cstdint>

namespace base {

// The most bytes a ZooKeeper node holds by default (its jute.maxbuffer,
// 0xfffff); a managed map estimated above it is refused before sending.
inline constexpr uint64_t kZooKeeperNodeLimit = 0xfffff;

// The same limit as it is known and shown, "1 MiB": the size a list file
// is charted and warned against.
inline constexpr uint64_t kZooKeeperFileLimit = kZooKeeperNodeLimit + 1;

}  // namespace base

#endif  // SRC_BASE_ZOOKEEPER_LIMIT_H_
