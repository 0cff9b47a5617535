.CampaignStatus
.Callsign Ace
.Total 3
.Completed 2147483640
.Branch1 0
.Branch2 0
.Stage1Wins 0
.Stage1Losses 0
.Stage2Wins 0
.Stage2Losses 0
.Stage3Wins 0
.Stage3Losses 0
.SpecialBranch -1
.EndCampaignStatus
