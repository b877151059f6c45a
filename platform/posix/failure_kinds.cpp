/*
 * Sorts failures by their errno value alone, whatever the operation or path, and builds the one
 * for a missing device.
 */
#include <cerrno>

#include "platform/failure.h"

namespace platform {

bool meansDeviceUnavailable(const Failure& failure) {
    switch (failure.number()) {
        // The ways a drive whose medium or device went away answers.
        case ENOMEDIUM:
        case ENXIO:
        case ENODEV:
        // A damaged sector can also give EIO, so true does not prove the device is gone.
        case EIO:
        case ENOTCONN:
        case ESTALE:
            return true;
        default:
            return false;
    }
}

Failure deviceUnavailable(Operation operation, std::string path) {
    // ENOMEDIUM makes meansDeviceUnavailable recognise this failure too.
    return Failure(operation, ENOMEDIUM, "Device Unavailable", std::move(path));
}

bool meansNameTaken(const Failure& failure) { return failure.number() == EEXIST; }

DescriptorShortage descriptorShortageOf(const Failure& failure) {
    // EMFILE is this process's own limit; ENFILE is shared with other programs.
    if (failure.number() == EMFILE) return DescriptorShortage::InTable;
    if (failure.number() == ENFILE) return DescriptorShortage::InSystem;
    return DescriptorShortage::None;
}

}  // namespace platform
