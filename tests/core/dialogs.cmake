# The core's dialog operations with the real dialogs library, offscreen.
if(TARGET zvpdfui)
  zv_test(dialog_ops_test
    SOURCES DialogOperationsTest.cpp
    LIBS zvpdfcore_obj
    NEEDS_PKI)
  add_dependencies(dialog_ops_test zvpdfui)
  target_compile_definitions(dialog_ops_test PRIVATE
    ZV_UI_LIBRARY="$<TARGET_FILE:zvpdfui>"
    ZV_LIBRARY_DIR="$<TARGET_FILE_DIR:zvpdfcore>"
    ZV_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")
  zv_token_test_definitions(dialog_ops_test)
endif()
