import { hydrate } from "./icons.js";

const { invoke } = window.pageApi;
hydrate();
invoke("setup_defaults", {});
