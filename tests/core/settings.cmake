zv_test(settings_test SOURCES SettingsTest.cpp LIBS zvpdfcore_obj zvregistry zvmessages zvlib)
