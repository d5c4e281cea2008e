// The library the probegap module needs.
int quorvantProbeDependency() {
    return 1;
}
