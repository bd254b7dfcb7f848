// Stands in for a machine short of memory: while alive, this process's address space may grow
// by at most the given bytes past what it holds now, and an allocation beyond that fails
// (std::bad_alloc) instead of taking the machine's memory. The sanitizers reserve their shadow
// memory in ways such a limit upsets, so under them it limits nothing (Active() is false).
#pragma once

#include "Sanitizers.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <sys/resource.h>

class TAddressSpaceLimit {
public:
    explicit TAddressSpaceLimit(rlim_t ExtraBytes)
    {
        if (!Active())
            return;
        getrlimit(RLIMIT_AS, &FOld);
        struct rlimit lim = FOld;
        lim.rlim_cur = MappedBytes() + ExtraBytes;
        EXPECT_EQ(setrlimit(RLIMIT_AS, &lim), 0);
    }
    ~TAddressSpaceLimit()
    {
        if (Active())
            setrlimit(RLIMIT_AS, &FOld);
    }
    TAddressSpaceLimit(const TAddressSpaceLimit&) = delete;
    TAddressSpaceLimit& operator=(const TAddressSpaceLimit&) = delete;

    static constexpr bool Active()
    {
#if defined(DOV_ADDRESS_SANITIZER) || defined(DOV_THREAD_SANITIZER)
        return false;
#else
        return true;
#endif
    }

    // The process's address space now (VmSize).
    static rlim_t MappedBytes()
    {
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmSize:", 0) == 0)
                return rlim_t(std::stoull(line.substr(7))) * 1024;
        ADD_FAILURE() << "no VmSize in /proc/self/status";
        return 0;
    }

private:
    struct rlimit FOld {};
};
