# Makes the MSI from the program so that two builds of the same program give
# the same bytes: wixl and msibuild run on a clock stopped at the source date
# (the creation time, the cabinet's file time; `faketime -f` stops it, plain
# `faketime` only starts it there), and the package code, which
# wixl draws at random, is set from the version and the program's digest.
#   cmake -DWIXL= -DMSIBUILD= -DFAKETIME= -DEPOCH= -DVERSION= -DNAMESPACE= -DWXS= -DEXE= -DMSI= -P make_msi.cmake
set(ENV{TZ} UTC)
set(ENV{SOURCE_DATE_EPOCH} ${EPOCH})
string(TIMESTAMP date "%Y-%m-%d %H:%M:%S" UTC)
execute_process(COMMAND touch -d @${EPOCH} ${EXE} COMMAND_ERROR_IS_FATAL ANY)
file(SHA256 ${EXE} digest)
string(UUID package NAMESPACE ${NAMESPACE} NAME "package ${VERSION} ${digest}" TYPE SHA1 UPPER)
file(REMOVE ${MSI})
execute_process(COMMAND ${FAKETIME} -f ${date} ${WIXL} --arch x64 -o ${MSI} ${WXS} COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${FAKETIME} -f ${date} ${MSIBUILD} ${MSI} -s "adapter_check ${VERSION}"
                        "The adapter_check developers" "x64;1033" "{${package}}"
                COMMAND_ERROR_IS_FATAL ANY)
