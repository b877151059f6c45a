#pragma once

// Internal to the host services: how a drive that keeps coarser times than
// it is given holds a time.

namespace platform {

// A file's time: whole seconds since an epoch, and the nanoseconds past
// them. The hosts' epochs (1970's, and Windows' 1601) lie an even number of
// seconds apart, so FAT's even seconds are even on both.
struct FileTime {
    long long seconds;
    long long nanoseconds;
};

// How far `later` lies after `earlier`, in nanoseconds (negative: before).
inline long long nanosecondsAfter(FileTime earlier, FileTime later) noexcept {
    return (later.seconds - earlier.seconds) * 1'000'000'000LL + (later.nanoseconds - earlier.nanoseconds);
}

// Whether the backup's modification time is the source's cut down to what
// the target keeps: whole seconds (FAT's even ones the coarsest; an SFTP or
// SMB share through FUSE keeps whole seconds too), exFAT's 10 ms, NTFS's
// 100 ns; each drive cuts a time down, never up. A copy could give it no
// nearer time, so setting it again would write for nothing, at a round trip
// each on a share. (A time a driver moved, to the moment of a rename, lies
// seconds away, since a source is copied at rest.)
inline bool timeKeptOfSource(FileTime source, FileTime backup) noexcept {
    const long long apart = nanosecondsAfter(backup, source);
    if (apart == 0) return true;
    if (apart < 0) return false;
    if (backup.nanoseconds == 0) return apart < 1'000'000'000LL || (backup.seconds % 2 == 0 && apart < 2'000'000'000LL);
    if (backup.nanoseconds % 10'000'000 == 0) return apart < 10'000'000LL;
    return backup.nanoseconds % 100 == 0 && apart < 100;
}

// Whether the backup's modification time may be taken for the source's, as
// a quick run trusts it: within what the coarsest drive of its kind keeps,
// either way. A backup with whole seconds only is on a drive that keeps no
// more, FAT's two seconds the coarsest (a FAT drive through FUSE cannot be
// told from its type); with a fraction, the coarsest kept is exFAT's 10 ms.
inline bool nearTimeOfSource(FileTime source, FileTime backup) noexcept {
    const long long window = backup.nanoseconds == 0 ? 2'000'000'000LL : 10'000'000LL;
    const long long apart = nanosecondsAfter(backup, source);
    return apart < window && -apart < window;
}

}  // namespace platform
