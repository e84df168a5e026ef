# Sourced by run.sh, and by the tests of the demo's road: the environment in
# which the demo's programs find the stand-ins of the vendor components (a
# normal installation never does): the component plug-in and the Jet
# programs, and the store of 4000 Series data sets that demo-setup filled in
# the program folder ($TAVREL_HOME/samples/4000-series). The client gets the
# same as the service, so that its Task Editor offers every import filter the
# service can run.
#
#   source scripts/demo-env.sh BIN_FOLDER      (build/bin, as an absolute path)
demo_bin=${1:?usage: source scripts/demo-env.sh BIN_FOLDER}
export TAVREL_AUTOMATION_PLUGINS=$demo_bin/standins/libtavrel-standins.so
export PATH=$demo_bin/standins/mdbtools:$PATH
if [ -n "${TAVREL_HOME:-}" ]; then
  export TAVREL_STANDIN_TS2SORVEX_STORE=$TAVREL_HOME/samples/4000-series
fi
unset demo_bin
