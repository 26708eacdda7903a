/*
 * Builds the function table, with this build's version, that the program finds through
 * kVideoModuleEntry.
 */
#include "movie/VideoModule.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "movie/VideoMovie.h"

namespace {

bool HasVideoEncoder(movie::Format format) {
    return avcodec_find_encoder_by_name(movie::EncoderName(format)) != nullptr;
}

const movie::VideoModule kModule{movie::kVideoModuleVersion, &HasVideoEncoder, &movie::OpenVideoMovie};

}  // namespace

// extern "C" keeps the exported name unmangled and default visibility exports it, so dlsym can
// find it.
extern "C" __attribute__((visibility("default"))) const movie::VideoModule* TerravoxVideoModule() { return &kModule; }
