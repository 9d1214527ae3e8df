# Writes the site's service worker: the list of its files, and a cache name made from their
# contents, so that every build that changes a file gets a cache of its own.
#   cmake -DSITE=<site folder> -DFILES=<file;...> -DTEMPLATE=<service_worker.js.in> -P service_worker.cmake
set(stamp "")
set(files "\"./\"")
foreach(file ${FILES})
  file(SHA256 ${SITE}/${file} hash)
  string(APPEND stamp "${file}:${hash};")
  string(APPEND files ", \"${file}\"")
endforeach()
string(SHA256 version "${stamp}")
string(SUBSTRING ${version} 0 16 version)
configure_file(${TEMPLATE} ${SITE}/service_worker.js @ONLY)
