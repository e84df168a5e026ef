# Sourced by run.sh, and by the tests of the demo's road: the environment in
# which the demo's programs find the stand-ins of the vendor components (a
# normal installation never does): the component plug-in and the Jet
# programs, and the store of 4000 Series data sets that demo-setup filled in
# the program folder ($TAVREL_HOME/samples/4000-series). The client gets the
# same as the service, so that its Task Editor offers every import filter the
# service can run. TAVREL_DEMO_ENV names this file: the programs' advice on
# starting the service sources it, so that a service started as they say
# loads the same plug-ins.
#
#   source scripts/demo-env.sh BIN_FOLDER      (build/bin, as an absolute path)
#   . scripts/demo-env.sh                      (sh: after "set -- BIN_FOLDER")
demo_bin=${1:?usage: source scripts/demo-env.sh BIN_FOLDER}
# Only bash knows which file it sources; sh is handed TAVREL_DEMO_ENV already.
if [ -n "${BASH_VERSION:-}" ]; then
  eval 'TAVREL_DEMO_ENV=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/demo-env.sh'
fi
export TAVREL_DEMO_ENV
export TAVREL_AUTOMATION_PLUGINS=$demo_bin/standins/libtavrel-standins.so
export PATH=$demo_bin/standins/mdbtools:$PATH
if [ -n "${TAVREL_HOME:-}" ]; then
  export TAVREL_STANDIN_TS2SORVEX_STORE=$TAVREL_HOME/samples/4000-series
fi
unset demo_bin
