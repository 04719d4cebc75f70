# The verification engine, the CAdES component's decoding side and the
# certificate description, through IPdfCore and their own functions, against
# the test PKI and its local services.
zv_test(verify_test
  SOURCES VerifyTest.cpp CadesVerifierTest.cpp VerifyResultTableTest.cpp CertificateTextTest.cpp
  LIBS zvpdfcore_obj
  NEEDS_PKI)
