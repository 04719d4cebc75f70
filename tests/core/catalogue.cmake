zv_test(catalogue_test SOURCES MessageCatalogueTest.cpp LIBS zvmessages zvlib)
