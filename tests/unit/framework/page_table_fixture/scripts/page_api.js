window.pageApi = { invoke() {}, listen() {} };
