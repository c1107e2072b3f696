#pragma once

// jpeglib.h needs FILE and size_t declared before it.
#include <csetjmp>
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

namespace codec::internal {

// libjpeg reports errors by calling error_exit, which must not return: ours keeps the message and
// jumps back to the setjmp of the function that made the failing call. Plain data only, since a
// longjmp must not skip a destructor.
struct JpegErrorHandler {
    jpeg_error_mgr manager; // First, so that libjpeg's pointer converts back to the handler.
    std::jmp_buf jump;
    int code;
    char message[JMSG_LENGTH_MAX];
};

// Sets the handler up and gives the pointer for the err field of a libjpeg object. A truncated
// file, which libjpeg only warns about, is an error too.
jpeg_error_mgr* attach_error_handler(JpegErrorHandler& handler);

// Whether the error was libjpeg running out of its allowed memory.
bool is_out_of_memory(JpegErrorHandler const& handler);

} // namespace codec::internal
