#include "crypto/detail/LibTomCrypt.h"

#include "basic/Report.h"

namespace Crypto::Detail {

const TomCryptIndexes* RegisterTomCrypt()
{
  // A function-local static: initialised once, safely, by whichever thread comes first.
  static const TomCryptIndexes* const registered = [] () -> const TomCryptIndexes* {
    static TomCryptIndexes indexes;
    ltc_mp = ltm_desc;
    indexes.md5 = register_hash(&md5_desc);
    indexes.sprng = register_prng(&sprng_desc);
    if (indexes.md5 < 0 || indexes.sprng < 0) {
      KR_REPORT("LibTomCrypt refused to register md5 or sprng");
      return nullptr;
    }
    return &indexes;
  }();
  return registered;
}

}  // namespace Crypto::Detail
