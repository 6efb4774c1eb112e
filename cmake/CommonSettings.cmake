# One interface target carries the settings every Sentrel target shares.
add_library(sentrel_common INTERFACE)
target_compile_features(sentrel_common INTERFACE cxx_std_20)
target_compile_options(sentrel_common INTERFACE -Wall -Wextra -Wpedantic)
target_compile_definitions(sentrel_common INTERFACE
  QT_NO_CAST_FROM_ASCII
  QT_NO_CONTEXTLESS_CONNECT
  QT_USE_QSTRINGBUILDER
  QT_NO_KEYWORDS)

if(SENTREL_SANITIZE)
  target_compile_options(sentrel_common INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(sentrel_common INTERFACE -fsanitize=address,undefined)
endif()
