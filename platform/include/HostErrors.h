// The host's error codes. Each is a 32-bit result of a host call; read as
// signed numbers they are negative. The list is kept once, here, so that the
// module's name table and the emulated host's scenario reader agree.
#ifndef ZARIK_HOST_ERRORS_H
#define ZARIK_HOST_ERRORS_H

#include "HostTypes.h"

#define NoError 0

// X(name, code) for every error code the host knows, in ascending order.
#define HOST_ERROR_CODES(X)                              \
    X(APIERR_GENERAL,                  0x81060001)       \
    X(APIERR_MEMFULL,                  0x81060002)       \
    X(APIERR_CANCEL,                   0x81060003)       \
    X(APIERR_BADID,                    0x81060065)       \
    X(APIERR_BADINDEX,                 0x81060066)       \
    X(APIERR_BADNAME,                  0x81060067)       \
    X(APIERR_BADPARS,                  0x81060068)       \
    X(APIERR_BADPOLY,                  0x81060069)       \
    X(APIERR_BADDATABASE,              0x8106006A)       \
    X(APIERR_BADWINDOW,                0x8106006B)       \
    X(APIERR_BADKEYCODE,               0x8106006C)       \
    X(APIERR_BADPLANE,                 0x8106006E)       \
    X(APIERR_BADUSERID,                0x8106006F)       \
    X(APIERR_NO3D,                     0x810600C9)       \
    X(APIERR_NOMORE,                   0x810600CA)       \
    X(APIERR_NOPLAN,                   0x810600CB)       \
    X(APIERR_NOLIB,                    0x810600CC)       \
    X(APIERR_NOLIBSECT,                0x810600CD)       \
    X(APIERR_NOSEL,                    0x810600CE)       \
    X(APIERR_NOTEDITABLE,              0x810600CF)       \
    X(APIERR_NOUSERDATA,               0x810600DC)       \
    X(APIERR_MOREUSER,                 0x810600DD)       \
    X(APIERR_WINDEXIST,                0x810600E0)       \
    X(APIERR_WINDNOTEXIST,             0x810600E1)       \
    X(APIERR_ATTREXIST,                0x8106012D)       \
    X(APIERR_DELETED,                  0x8106012E)       \
    X(APIERR_LOCKEDLAY,                0x8106012F)       \
    X(APIERR_HIDDENLAY,                0x81060130)       \
    X(APIERR_NOTMINE,                  0x81060132)       \
    X(APIERR_MODULNOTINSTALLED,        0x81060191)       \
    X(APIERR_MODULCMDNOTSUPPORTED,     0x81060193)       \
    X(APIERR_MODULCMDVERSNOTSUPPORTED, 0x81060194)       \
    X(APIERR_NOTINIT,                  0x81060385)       \
    X(APIERR_NESTING,                  0x81060386)       \
    X(APIERR_NOTSUPPORTED,             0x81060387)       \
    X(APIERR_REFUSEDCMD,               0x81060388)       \
    X(APIERR_REFUSEDPAR,               0x81060389)

#define HOST_ERROR_CONSTANT(name, code) constexpr GSErr name = (GSErr)(UInt32)(code);
HOST_ERROR_CODES(HOST_ERROR_CONSTANT)
#undef HOST_ERROR_CONSTANT

#endif
