# The signing engine and the certificate operations, through IPdfCore and the
# engine's own functions, against the test PKI and its local services.
zv_test(sign_test
  SOURCES SignAcceptanceTest.cpp SignEngineTest.cpp SignerRefusalTest.cpp CertificateOperationsTest.cpp
    UserTrustTest.cpp
  LIBS zvpdfcore_obj
  NEEDS_PKI)
