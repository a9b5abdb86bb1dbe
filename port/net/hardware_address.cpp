/*
 * Walks the system's interface list once and keeps the best candidate so far in bytes, so the
 * order of the list does not matter. An interface can appear once per address family; the
 * AF_PACKET entry carries its hardware address.
 */
#include "port/net/hardware_address.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace port {
namespace net {

bool FirstHardwareAddress(std::uint8_t bytes[8]) {
    std::memset(bytes, 0, 8);
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        return false;
    }
    std::string bestName;
    bool found = false;
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_PACKET ||
            (entry->ifa_flags & IFF_LOOPBACK) != 0 || entry->ifa_name == nullptr) {
            continue;
        }
        const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
        const int length = std::min<int>(link->sll_halen, 8);
        const bool zero = std::all_of(link->sll_addr, link->sll_addr + length,
                                      [](unsigned char b) { return b == 0; });
        if (length == 0 || zero) {
            continue;
        }
        // Names compare as text, so "eth10" comes before "eth2".
        if (!found || std::string(entry->ifa_name) < bestName) {
            bestName = entry->ifa_name;
            // Clears what a longer address of an earlier candidate may have left; a 6-byte
            // Ethernet address ends in two zero bytes.
            std::memset(bytes, 0, 8);
            std::memcpy(bytes, link->sll_addr, std::size_t(length));
            found = true;
        }
    }
    freeifaddrs(list);
    return found;
}

}  // namespace net
}  // namespace port
