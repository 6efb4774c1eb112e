# One interface target carries the settings every Sentrel target shares.
add_library(sentrel_common INTERFACE)
target_compile_features(sentrel_common INTERFACE cxx_std_20)
target_compile_options(sentrel_common INTERFACE -Wall -Wextra -Wpedantic)
target_compile_definitions(sentrel_common INTERFACE
  QT_NO_CAST_FROM_ASCII
  QT_NO_CONTEXTLESS_CONNECT
  QT_USE_QSTRINGBUILDER
  QT_NO_KEYWORDS)

# The sanitizers: every target is built with the address sanitizer; the
# program's own code (sentrel_sanitize_undefined) also with the undefined-behaviour
# sanitizer, which would only slow down compiling the test code it exercises.
if(SENTREL_SANITIZE)
  target_compile_options(sentrel_common INTERFACE -fsanitize=address -fno-omit-frame-pointer)
  target_link_options(sentrel_common INTERFACE -fsanitize=address,undefined)
endif()
function(sentrel_sanitize_undefined target)
  if(SENTREL_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=undefined -fno-sanitize-recover=undefined)
  endif()
endfunction()

# Precompiled headers: the Qt and standard headers nearly every file includes are
# parsed once per target instead of once per file. SENTREL_PCH=OFF turns them off.
option(SENTREL_PCH "Precompile the common headers" ON)
set(SENTREL_CORE_PCH_HEADERS
  <QByteArray> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QList> <QObject>
  <QPointer> <QSaveFile> <QString> <QStringList> <QTimer> <QUrl> <QVariant>
  <algorithm> <functional> <memory> <optional> <utility>)
set(SENTREL_UI_PCH_HEADERS
  ${SENTREL_CORE_PCH_HEADERS}
  <QCheckBox> <QGroupBox> <QHBoxLayout> <QLabel> <QLineEdit> <QListWidget>
  <QPushButton> <QTableWidget> <QVBoxLayout> <QWidget>)
function(sentrel_precompile target)
  if(SENTREL_PCH)
    target_precompile_headers(${target} PRIVATE ${ARGN})
  endif()
endfunction()
