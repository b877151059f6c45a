#pragma once

// Internal to the host services: how a drive that keeps coarser times than
// it is given holds a time.

#include <time.h>

namespace platform {

// How far `later` lies after `earlier`, in nanoseconds (negative: before).
inline long long nanosecondsAfter(const struct timespec& earlier, const struct timespec& later) noexcept {
    return (static_cast<long long>(later.tv_sec) - earlier.tv_sec) * 1'000'000'000LL +
           (later.tv_nsec - earlier.tv_nsec);
}

// Whether the backup's modification time is the source's cut down to what
// the target keeps: whole seconds (FAT's even ones the coarsest; an SFTP or
// SMB share through FUSE keeps whole seconds too), exFAT's 10 ms, NTFS's
// 100 ns; each drive cuts a time down, never up. A copy could give it no
// nearer time, so setting it again would write for nothing, at a round trip
// each on a share. (A time a driver moved, to the moment of a rename, lies
// seconds away, since a source is copied at rest.)
inline bool timeKeptOfSource(const struct timespec& source, const struct timespec& backup) noexcept {
    const long long apart = nanosecondsAfter(backup, source);
    if (apart == 0) return true;
    if (apart < 0) return false;
    if (backup.tv_nsec == 0) return apart < 1'000'000'000LL || (backup.tv_sec % 2 == 0 && apart < 2'000'000'000LL);
    if (backup.tv_nsec % 10'000'000 == 0) return apart < 10'000'000LL;
    return backup.tv_nsec % 100 == 0 && apart < 100;
}

// Whether the backup's modification time may be taken for the source's, as
// a quick run trusts it: within what the coarsest drive of its kind keeps,
// either way. A backup with whole seconds only is on a drive that keeps no
// more, FAT's two seconds the coarsest (a FAT drive through FUSE cannot be
// told from its type); with a fraction, the coarsest kept is exFAT's 10 ms.
inline bool nearTimeOfSource(const struct timespec& source, const struct timespec& backup) noexcept {
    const long long window = backup.tv_nsec == 0 ? 2'000'000'000LL : 10'000'000LL;
    const long long apart = nanosecondsAfter(backup, source);
    return apart < window && -apart < window;
}

}  // namespace platform
