#pragma once
// LibTomCrypt as this library uses it: LibTomMath for the big numbers, "md5" inside the signature
// scheme, "sprng" (the system random source) for salts and key generation. Internal to crypto/.

#ifndef LTM_DESC
#define LTM_DESC  // declares ltm_desc, LibTomMath's descriptor
#endif
#include <tomcrypt.h>

namespace Crypto::Detail {

struct TomCryptIndexes {
  int md5 = -1;
  int sprng = -1;
};

// Registers the big-number implementation, "md5" and "sprng" on the first call and returns their
// indexes; later calls return the same. Any thread may call it. Null when the library refuses a
// registration; every RSA operation must then fail.
const TomCryptIndexes* RegisterTomCrypt();

}  // namespace Crypto::Detail
