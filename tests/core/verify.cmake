# The verification engine, the CAdES component's decoding side, the
# certificate description and the viewers' content, through IPdfCore and
# their own functions, against the test PKI and its local services.
zv_test(verify_test
  SOURCES VerifyTest.cpp CadesVerifierTest.cpp VerifyResultTableTest.cpp CertificateTextTest.cpp
    CertificateViewTest.cpp
  LIBS zvpdfcore_obj
  NEEDS_PKI)

# Verification after the services have gone: the test starts and stops
# services of its own over a PKI generated for them.
zv_test(verify_offline_test
  SOURCES OfflineVerifyTest.cpp
  LIBS zvpdfcore_obj)
target_compile_definitions(verify_offline_test PRIVATE
  ZV_SOURCE_DIR="${PROJECT_SOURCE_DIR}" ZV_TESTSERVICES="$<TARGET_FILE:zvtestservices>")
add_dependencies(verify_offline_test zvtestservices)
