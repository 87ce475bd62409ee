# -DKR_SANITIZE=address,undefined  or  -DKR_SANITIZE=thread
if(KR_SANITIZE)
  # Line tables are all a report needs; full debug information makes the instrumented build much slower.
  set(_kr_san_flags -fsanitize=${KR_SANITIZE} -fno-omit-frame-pointer -g1)
  if(KR_SANITIZE MATCHES "undefined")
    list(APPEND _kr_san_flags -fno-sanitize-recover=undefined)
  endif()
  add_compile_options(${_kr_san_flags})
  add_link_options(-fsanitize=${KR_SANITIZE})
endif()
