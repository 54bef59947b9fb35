# Copies every finished bundle of a suite build into DIST/vst3 and DIST/lv2 (when
# the build makes LV2).
# Run as: cmake -DBUILD=<build dir> -DCONFIG=<Release> -DDIST=<folder> -P VeskCollectSuite.cmake
file(GLOB vst3_bundles LIST_DIRECTORIES true "${BUILD}/VeskProduct*_artefacts/${CONFIG}/VST3/*.vst3")
file(GLOB lv2_bundles LIST_DIRECTORIES true "${BUILD}/VeskProduct*_artefacts/${CONFIG}/LV2/*.lv2")
file(MAKE_DIRECTORY "${DIST}/vst3")
if(lv2_bundles)
    file(MAKE_DIRECTORY "${DIST}/lv2")
endif()
foreach(bundle IN LISTS vst3_bundles)
    file(COPY "${bundle}" DESTINATION "${DIST}/vst3")
endforeach()
foreach(bundle IN LISTS lv2_bundles)
    file(COPY "${bundle}" DESTINATION "${DIST}/lv2")
endforeach()
list(LENGTH vst3_bundles vst3_count)
list(LENGTH lv2_bundles lv2_count)
message(STATUS "Suite: ${vst3_count} VST3 and ${lv2_count} LV2 bundles in ${DIST}")
